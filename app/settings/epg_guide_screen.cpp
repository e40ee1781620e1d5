#include "settings/epg_guide_screen.h"

#include "guide/epg_service.h"
#include "platform/address_rule.h"
#include "platform/clock.h"
#include "ui/app_context.h"

namespace korvala {

GuideRowModel::GuideRowModel(QObject* parent) : QAbstractListModel(parent) {}

GuideRowModel::Row GuideRowModel::rowOf(const EpgProgram& programme, const QDateTime& now) {
    Row row;
    row.start = programme.timeRange().section(QStringLiteral(" - "), 0, 0);
    row.title = programme.title;
    if (programme.start < now && now < programme.end) {
        row.look = Current;
        row.progress = programme.progress(now);
    } else {
        row.look = programme.end < now ? Past : Later;
        // One line: a description's own line breaks would make the row taller.
        row.desc = programme.desc.simplified();
    }
    return row;
}

void GuideRowModel::setRows(QList<Row> rows) {
    beginResetModel();
    m_rows = std::move(rows);
    endResetModel();
}

int GuideRowModel::currentRow() const {
    for (int i = 0; i < m_rows.size(); ++i) {
        if (m_rows.at(i).look == Current)
            return i;
    }
    return -1;
}

int GuideRowModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant GuideRowModel::data(const QModelIndex& index, int role) const {
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const Row& row = m_rows.at(index.row());
    switch (role) {
    case StartRole:
        return row.start;
    case Qt::DisplayRole:
    case TitleRole:
        return row.title;
    case DescRole:
        return row.desc;
    case LookRole:
        return int(row.look);
    case ProgressRole:
        return row.progress;
    default:
        return {};
    }
}

QHash<int, QByteArray> GuideRowModel::roleNames() const {
    return {{StartRole, "start"},
            {TitleRole, "title"},
            {DescRole, "desc"},
            {LookRole, "look"},
            {ProgressRole, "progress"}};
}

EpgGuideScreen::EpgGuideScreen(AppContext* context, QString tvgId, QString name, QString logo)
    : Screen(context), m_tvgId(std::move(tvgId)), m_name(std::move(name)), m_logo(pictureAddress(logo)),
      m_rows(new GuideRowModel(this)) {
    // One "now" for every row, so exactly one programme can be current.
    const QDateTime now = context->clock().now();
    QList<GuideRowModel::Row> rows;
    for (const EpgProgram& p : context->epg().getTodayPrograms(m_tvgId))
        rows.append(GuideRowModel::rowOf(p, now));
    m_rows->setRows(std::move(rows));
}

} // namespace korvala
