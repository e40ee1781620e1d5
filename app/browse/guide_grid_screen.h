#pragma once

#include "catalogue/channel_entry.h"
#include "guide/epg_program.h"
#include "platform/clock.h"
#include "ui/player.h"
#include "ui/screen.h"

#include <QAbstractListModel>
#include <QDate>
#include <QHash>
#include <QList>
#include <QPointer>

namespace korvala {

class StreamSession;

// --- laying out a day -------------------------------------------------------------

// One block of a guide grid row: a programme, or a stretch without one.
struct GridBlock {
    qint64 startMs = 0;
    qint64 endMs = 0;
    int programme = -1; // index in the channel's programme list; -1: no programme

    bool operator==(const GridBlock&) const = default;
};

// A channel's programmes (sorted by start) laid along one day
// [dayStartMs, dayEndMs): blocks in time order that cover the day without gap
// or overlap. A stretch without a programme is a block of its own; a
// programme that starts before the one before it ends starts where that one
// ends; programmes cut to nothing (no length, or inside the one before) are
// left out; the first and the last are cut at the day's edges.
QList<GridBlock> layOutGuideDay(const QList<EpgProgram>& programmes, qint64 dayStartMs, qint64 dayEndMs);

// The index of the block that holds t: the first when t is before the day,
// the last when it is after; -1 for no blocks.
int blockAt(const QList<GridBlock>& blocks, qint64 t);

// --- the models -------------------------------------------------------------------

// One row of the grid: the channel's blocks of the day shown that reach into
// the stretch of time in sight (setWindow), each placed at its time and as
// wide as it is long, so a row makes delegates only for what can be seen.
class GuideRowBlocks : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the guide grid")
public:
    enum Role {
        WidthRole = Qt::UserRole + 1,
        TitleRole,
        TimeRole,
        LookRole,
        XRole,    // px from the day's start
        IndexRole // the block's index in the whole day
    };

    GuideRowBlocks(QList<GridBlock> blocks, const QList<EpgProgram>* programmes, qint64 dayStartMs,
                   double pxPerMinute, QString noProgramme, QObject* parent);

    // Every block of the day (the rows of the model are those in the window).
    const QList<GridBlock>& blocks() const { return m_blocks; }
    // The model holds the blocks that reach into [fromMs, toMs).
    void setWindow(qint64 fromMs, qint64 toMs);
    // The look of each block against now: "past", "now", "later", or "none"
    // for a stretch without a programme. Changes only where a block changed.
    void setNow(qint64 nowMs);
    // Empties the model and lets go of the guide's list (which may be gone
    // before the model is), ahead of its deletion.
    void detach();

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

private:
    QString look(const GridBlock& block) const;

    QList<GridBlock> m_blocks;
    const QList<EpgProgram>* m_programmes; // the guide's own list; null: none
    qint64 m_dayStartMs;
    double m_pxPerMinute;
    int m_first = 0; // the blocks in the window: [m_first, m_last)
    int m_last = 0;
    QString m_noProgramme;
    qint64 m_nowMs = 0;
};

// The channels of the grid as the channel column draws them.
class GuideGridChannels : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the guide grid")
public:
    enum Role { NameRole = Qt::UserRole + 1, LogoRole, HasGuideRole, NumberRole, CatchupRole };

    struct Row {
        ChannelEntry entry;
        QString channelId; // the guide's channel of the entry
        bool hasGuide = false;
        int number = 0;       // the channel's number; 0: none
        bool catchup = false; // the channel keeps an archive of past programmes
    };

    explicit GuideGridChannels(QObject* parent) : QAbstractListModel(parent) {}
    void setRows(QList<Row> rows);
    const QList<Row>& rows() const { return m_rows; }

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

private:
    QList<Row> m_rows;
};

// --- the screen -------------------------------------------------------------------

// The programme guide of many channels at once: channels as rows, time along
// the top, one day at a time. The focus is one block (a programme or a
// stretch without one); Left and Right move along time, Up and Down across
// channels keeping the time the focus stands at, Page Up and Page Down by a
// screen of channels; "now", the previous and the next day as far as the
// guide reaches. Enter on a running programme plays the channel; on a past
// one of a channel with an archive it plays the programme from the archive;
// on another it opens the programme's details. Rows and blocks are made as the view asks
// for them: a row's blocks once it comes into sight.
class GuideGridScreen : public korvala::Screen {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Opened through the navigator")
    Q_PROPERTY(korvala::GuideGridChannels* channels READ channels CONSTANT)
    Q_PROPERTY(double pxPerMinute READ pxPerMinute CONSTANT)
    // Changes whenever the rows' blocks are made anew (another day, a filter).
    Q_PROPERTY(int blocksGeneration READ blocksGeneration NOTIFY dayChanged)
    Q_PROPERTY(double dayWidth READ dayWidth NOTIFY dayChanged)
    Q_PROPERTY(QString dayText READ dayText NOTIFY dayChanged)
    Q_PROPERTY(bool canGoBackADay READ canGoBackADay NOTIFY dayChanged)
    Q_PROPERTY(bool canGoOnADay READ canGoOnADay NOTIFY dayChanged)
    Q_PROPERTY(bool isToday READ isToday NOTIFY dayChanged)
    Q_PROPERTY(double nowX READ nowX NOTIFY nowChanged)
    Q_PROPERTY(int focusRow READ focusRow NOTIFY focusChanged)
    Q_PROPERTY(int focusBlock READ focusBlock NOTIFY focusChanged)
    Q_PROPERTY(double focusStartX READ focusStartX NOTIFY focusChanged)
    Q_PROPERTY(double focusEndX READ focusEndX NOTIFY focusChanged)
    Q_PROPERTY(QString detailTitle READ detailTitle NOTIFY focusChanged)
    Q_PROPERTY(QString detailTime READ detailTime NOTIFY focusChanged)
    Q_PROPERTY(QString detailText READ detailText NOTIFY focusChanged)
    Q_PROPERTY(QString detailChannel READ detailChannel NOTIFY focusChanged)
    // What Enter does on the focused programme ("watch", "watch from the
    // archive"), or why a past one cannot be played; empty: its details.
    Q_PROPERTY(QString detailAction READ detailAction NOTIFY focusChanged)
    Q_PROPERTY(bool detailsOpen READ detailsOpen NOTIFY detailsOpenChanged)
    Q_PROPERTY(QStringList categories READ categories CONSTANT)
    Q_PROPERTY(int categoryIndex READ categoryIndex NOTIFY filterChanged)
    Q_PROPERTY(bool onlyWithGuide READ onlyWithGuide NOTIFY filterChanged)
    Q_PROPERTY(bool isEmpty READ isEmpty NOTIFY filterChanged)
    Q_PROPERTY(bool guideLoaded READ guideLoaded NOTIFY guideChanged)
    Q_PROPERTY(bool previewOn READ previewOn CONSTANT)
    Q_PROPERTY(korvala::Player* previewPlayer READ previewPlayer NOTIFY previewChanged)
    Q_PROPERTY(bool previewShown READ previewShown NOTIFY previewChanged)
public:
    // How long the focus rests on a channel before its preview starts.
    static constexpr int kPreviewDelayMs = 600;
    // How often the line of the current time and the looks move on.
    static constexpr int kTickMs = 30'000;

    GuideGridScreen(AppContext* context, const Catalogue& catalogue);
    ~GuideGridScreen() override;

    QUrl view() const override { return moduleUrl("browse/GuideGridView.qml"); }

    GuideGridChannels* channels() const { return m_channels; }
    double pxPerMinute() const { return m_pxPerMinute; }
    qint64 dayStartMs() const { return m_dayStartMs; }
    int blocksGeneration() const { return m_blocksGeneration; }
    qint64 dayEndMs() const { return m_dayEndMs; }
    double dayWidth() const { return xOf(m_dayEndMs); }
    QString dayText() const;
    QDate day() const { return m_day; }
    bool canGoBackADay() const;
    bool canGoOnADay() const;
    bool isToday() const;
    double nowX() const { return xOf(m_nowMs); }

    int focusRow() const { return m_focusRow; }
    int focusBlock() const { return m_focusBlock; }
    double focusStartX() const;
    double focusEndX() const;
    // The time the focus stands at, kept while it moves across channels.
    qint64 anchorMs() const { return m_anchorMs; }
    QString detailTitle() const;
    QString detailTime() const;
    QString detailText() const;
    QString detailChannel() const;
    QString detailAction() const;
    bool detailsOpen() const { return m_detailsOpen; }
    // The focused programme; null on a stretch without one.
    const EpgProgram* focusedProgramme() const;

    QStringList categories() const { return m_categories; }
    int categoryIndex() const { return m_categoryIndex; }
    bool onlyWithGuide() const { return m_onlyWithGuide; }
    bool isEmpty() const { return m_channels->rows().isEmpty(); }
    bool guideLoaded() const;

    bool previewOn() const { return m_previewOn; }
    Player* previewPlayer() const;
    bool previewShown() const;

    // The blocks of a row for the day shown, made on the first call.
    Q_INVOKABLE korvala::GuideRowBlocks* rowBlocks(int row);
    // Rows in sight, for Page Up and Page Down (set by the view).
    Q_INVOKABLE void setPageRows(int rows) { m_pageRows = std::max(1, rows); }
    // The stretch of the day in sight, in px from its start (set by the view
    // as it moves along time). Rows hold the blocks of a wider stretch around
    // it, made again only when the sight leaves that stretch.
    Q_INVOKABLE void showStretch(double fromX, double toX);

    // The keys; false when the focus cannot move that way (the key is left
    // to the window's navigation).
    Q_INVOKABLE bool moveLeft();
    Q_INVOKABLE bool moveRight();
    Q_INVOKABLE bool moveUp();
    Q_INVOKABLE bool moveDown();
    Q_INVOKABLE bool pageUp();
    Q_INVOKABLE bool pageDown();
    Q_INVOKABLE void goToNow();
    Q_INVOKABLE bool previousDay();
    Q_INVOKABLE bool nextDay();
    // A block pressed or clicked: the focus goes there.
    Q_INVOKABLE void focusCell(int row, int block);
    // Enter: plays a running programme's channel, a past one from the
    // channel's archive, else opens the details.
    Q_INVOKABLE void activate();
    Q_INVOKABLE void closeDetails();
    Q_INVOKABLE void setCategoryIndex(int index);
    Q_INVOKABLE void setOnlyWithGuide(bool only);

    // Escape closes the details first.
    void goBack() override;

signals:
    void dayChanged();
    void nowChanged();
    void focusChanged();
    void detailsOpenChanged();
    void filterChanged();
    void guideChanged();
    void previewChanged();

private:
    double xOf(qint64 ms) const { return double(ms - m_dayStartMs) / 60000.0 * m_pxPerMinute; }
    void setDay(const QDate& day);
    void rebuildRows();
    void dropBlocks();
    const QList<GridBlock>& blocksOf(int row);
    const QList<EpgProgram>* programmesOf(int row) const;
    void setFocus(int row, int block, std::optional<qint64> anchor = std::nullopt);
    QList<ChannelEntry> playList() const;
    void focusAtAnchor(int row);
    void tick();
    void schedulePreview();
    void startPreview();
    // The guide's first and last programme times over the rows (ms); 0 without.
    void measureReach();

    GuideGridChannels* m_channels;
    // The catalogue's live channels as the browser shows them: hidden ones
    // left out, the user's category order first, else the list's order.
    QList<ChannelEntry> m_live;
    QHash<QString, int> m_numbers; // address → channel number
    QStringList m_categories;      // "" first: every category
    int m_categoryIndex = 0;
    bool m_onlyWithGuide = false;
    double m_pxPerMinute = 5;
    QDate m_day;
    qint64 m_dayStartMs = 0;
    qint64 m_dayEndMs = 0;
    qint64 m_nowMs = 0;
    qint64 m_reachStartMs = 0;
    qint64 m_reachEndMs = 0;
    QHash<int, GuideRowBlocks*> m_blocks;
    int m_blocksGeneration = 0;
    int m_focusRow = 0;
    int m_focusBlock = 0;
    qint64 m_anchorMs = 0;
    int m_pageRows = 8;
    qint64 m_windowFromMs = 0; // the stretch the rows hold
    qint64 m_windowToMs = 0;
    bool m_detailsOpen = false;
    ClockTimer m_tick;
    bool m_previewOn = true;
    StreamSession* m_preview = nullptr;
    ClockTimer m_previewDelay;
    int m_previewRow = -1;
};

} // namespace korvala
