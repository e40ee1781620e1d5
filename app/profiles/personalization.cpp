/*
 * Supplies the icon, colour and PIN dialog: two eight-row grid models and a dialog state that
 * edits its own copy of a PersonalizationResult. Each selection updates the copy and the marked
 * row of the matching grid, then emits changed for the view. A new PIN arrives from the keypad as
 * plain digits with the digest flag cleared. save() moves the copy into the result and finishes;
 * cancel() dismisses with no result.
 */
#include "profiles/personalization.h"

#include "profiles/profile_store.h"
#include "ui/app_context.h"
#include "ui/dialog_host.h"
#include "ui/pin_prompt.h"

#include <QPointer>

namespace korvala {

ProfileLookModel::ProfileLookModel(Kind kind, int selected, QObject* parent)
    : QAbstractListModel(parent), m_kind(kind), m_selected(selected) {}

void ProfileLookModel::setSelected(int index) {
    if (index == m_selected)
        return;
    const int before = m_selected;
    m_selected = index;
    // Emits dataChanged only for the row losing the mark and the row gaining it, each only if in
    // 0..7. Moving from 2 to 5 signals rows 2 and 5; moving to -1 signals only row 2.
    for (int row : {before, index}) {
        if (row >= 0 && row < rowCount()) {
            const QModelIndex at = this->index(row);
            emit dataChanged(at, at, {SelectedRole});
        }
    }
}

int ProfileLookModel::rowCount(const QModelIndex& parent) const {
    // Always eight rows, matching the eight-entry icon and colour tables that data() indexes by
    // row.
    return parent.isValid() ? 0 : 8;
}

QVariant ProfileLookModel::data(const QModelIndex& index, int role) const {
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const int row = index.row();
    switch (role) {
    case GlyphRole:
        // Each grid answers only its own role; the other role yields an invalid QVariant.
        return m_kind == Kind::Icons ? QVariant(QString(QChar(kProfileIcons[row].codePoint))) : QVariant();
    case ColorRole:
        return m_kind == Kind::Colors ? QVariant(QColor::fromRgb(QRgb(0xFF000000u | kProfileColors[row])))
                                      : QVariant();
    case SelectedRole:
        return row == m_selected;
    default:
        return {};
    }
}

QHash<int, QByteArray> ProfileLookModel::roleNames() const {
    return {{GlyphRole, "glyph"}, {ColorRole, "color"}, {SelectedRole, "selected"}};
}

PersonalizationState::PersonalizationState(AppContext* context, PersonalizationResult values, QObject* parent)
    : DialogState(parent), m_context(context), m_values(std::move(values)),
      m_icons(new ProfileLookModel(ProfileLookModel::Kind::Icons, m_values.iconIndex, this)),
      m_colors(new ProfileLookModel(ProfileLookModel::Kind::Colors, m_values.colorIndex, this)) {}

QColor PersonalizationState::color() const {
    // The index is clamped into 0..7 before the table lookup, and alpha is forced opaque.
    return QColor::fromRgb(QRgb(0xFF000000u | kProfileColors[qBound(0, m_values.colorIndex, 7)]));
}

void PersonalizationState::selectIcon(int index) {
    // Indexes out of range or equal to the current one are ignored, so no signal fires.
    if (index < 0 || index > 7 || index == m_values.iconIndex)
        return;
    m_values.iconIndex = index;
    m_icons->setSelected(index);
    emit changed();
}

void PersonalizationState::selectColor(int index) {
    if (index < 0 || index > 7 || index == m_values.colorIndex)
        return;
    m_values.colorIndex = index;
    m_colors->setSelected(index);
    emit changed();
}

void PersonalizationState::removePin() {
    // Clearing the digest flag too leaves the result with no PIN at all.
    m_values.pin.clear();
    m_values.pinIsDigest = false;
    emit changed();
}

void PersonalizationState::changePin() {
    _changePin();
}

QCoro::Task<> PersonalizationState::_changePin() {
    QPointer<PersonalizationState> self(this);
    AppContext* ctx = m_context;
    const QString title = ctx->t(hasPin() ? QStringLiteral("pin_change") : QStringLiteral("pin_set_title"));
    const auto digits = co_await _showPinPromptSheet(ctx, title);
    // Only exactly four characters are accepted; a dismissed keypad or a destroyed dialog also
    // leave the PIN unchanged.
    if (!self || !digits || digits->size() != 4)
        co_return;
    self->m_values.pin = *digits;
    // Plain digits: the account screen hashes them before storing.
    self->m_values.pinIsDigest = false;
    emit self->changed();
}

void PersonalizationState::save() {
    // Only save() fills the result; after cancel() it stays empty.
    m_result = m_values;
    finish();
}

void PersonalizationState::cancel() {
    dismiss();
}

QCoro::Task<std::optional<PersonalizationResult>> _showPersonalizationSheet(AppContext* context,
                                                                            PersonalizationResult values) {
    const DialogResult<PersonalizationResult> result =
        co_await context->dialogs()->show(new PersonalizationState(context, values));
    // The dialog host's DialogResult is turned into the optional that callers test.
    co_return std::optional<PersonalizationResult>(result);
}

} // namespace korvala
