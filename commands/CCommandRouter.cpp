/*
 * Builds one QAction per command id, with its default text, whether it is checkable, and disabled
 * at first. A triggered action is sent through Execute to the chain that the provider fills, and
 * every action's enabled and checked state is refreshed by UpdateActions after each command and
 * before a watched menu shows. Keyboard shortcuts come from two fixed accelerator tables, merged
 * by ResolveAccelerators with the series window's table first while a series window is active.
 * Until a chain provider is set, the chain is empty, no command is handled and every action gets a
 * default state.
 */
#include "commands/CCommandRouter.h"

#include <QAction>
#include <QMenu>
#include <QWidget>

#include <algorithm>
#include <utility>

namespace {

// Pairs a command with its default menu text; DefaultText scans the table in order, so an id
// listed twice would keep its first text.
struct CommandText {
    CommandId id;
    const char* text;
};

// The menu texts the actions start with; the application's string table may replace them.
constexpr CommandText kTexts[] = {
    {CommandId::ViewWorkspace, "&Workspace"},
    {CommandId::ModeZoom, "&Zoom"},
    {CommandId::ModePan, "&Pan"},
    {CommandId::ModeLut, "&Lut"},
    {CommandId::BrowseFirst, "&First\tHome"},
    {CommandId::BrowseNext, "&Next\tRight"},
    {CommandId::BrowsePrevious, "&Previous\tLeft"},
    {CommandId::BrowseLast, "&Last\tEnd"},
    {CommandId::NextSeries, "N&ext Series\tCtrl + Right"},
    {CommandId::PreviousSeries, "P&revious Series\tCtrl + Left"},
    {CommandId::ViewScoutBar, "&Scout Bar"},
    {CommandId::Layout1x1, "1x1"},
    {CommandId::Layout2x2, "2x2"},
    {CommandId::LayoutCustom, "&Custom"},
    {CommandId::Rotation, "Rotation"},
    {CommandId::Mirror, "&Mirror"},
    {CommandId::Flip, "&Flip"},
    {CommandId::Rotate90Left, "Rotate 90 degrees &left"},
    {CommandId::Rotate180, "Rotate &180 degrees"},
    {CommandId::Rotate90Right, "Rotate 90 degrees &right"},
    {CommandId::ResetRotation, "Reset &Rotation"},
    {CommandId::Clip, "Clip"},
    {CommandId::ModeClipRectangle, "&Rectangular"},
    {CommandId::ModeClipCircle, "&Circular"},
    {CommandId::ModeClipManual, "&Manual"},
    {CommandId::ResetClip, "Reset &Clip"},
    {CommandId::ModeDistance, "&Distance"},
    {CommandId::ModeAngle, "&Angle"},
    {CommandId::ModeText, "&Text"},
    {CommandId::ModeArrow, "A&rrow"},
    {CommandId::ResetMeasure, "Reset &Measure"},
    {CommandId::DeleteMeasure, "&Delete\tDel"},
    {CommandId::ModeStatisticOval, "&Oval"},
    {CommandId::ModeStatisticRectangle, "&Rectangular"},
    {CommandId::ModeStatisticManual, "&Manual"},
    {CommandId::DuplicateStatistic, "D&uplicate"},
    {CommandId::Properties, "&Properties..."},
    {CommandId::Measure, "Measure"},
    {CommandId::Statistic, "Statistic"},
    {CommandId::ResetAll, "Reset &All"},
    {CommandId::ResetLut, "Reset &Lut"},
    {CommandId::ResetZoomPan, "Reset &Zoom/Pan"},
    {CommandId::DicomInfo, "&Dicom Info"},
    {CommandId::SaveAs, "Save &As..."},
    {CommandId::OrderBySlice, "Order By Slice"},
    {CommandId::OrderByEcho, "Order By Echo"},
    {CommandId::FileOpen, "&Open...\tCtrl+O"},
    {CommandId::FileOpenSource, "Open &Disc or Folder...\tCtrl+Shift+O"},
    {CommandId::FileClose, "&Close"},
    {CommandId::WindowCascade, "&Cascade"},
    {CommandId::WindowAutoArrange, "&Auto Arrange"},
    {CommandId::AppAbout, "&About Pixra..."},
    {CommandId::AppExit, "E&xit"},
    {CommandId::ViewToolbar, "&Toolbar"},
    {CommandId::ViewStatusBar, "&Status Bar"},
    {CommandId::Invert, "&Invert\tI"},
    {CommandId::WindowPresets, "&Window Presets"},
    {CommandId::ViewFit, "&Fit\tF"},
    {CommandId::ViewActualPixels, "&Actual Pixels\tCtrl+1"},
    {CommandId::ViewFullScreen, "F&ull Screen\tF11"},
    {CommandId::LinkSeries, "&Link Series\tCtrl+L"},
    {CommandId::ReferenceLines, "&Reference Lines"},
};

// Ids whose actions show a check mark; IsCheckable scans this list linearly, and UpdateActions
// sets the checked state only for these.
constexpr CommandId kCheckable[] = {
    CommandId::ViewWorkspace,
    CommandId::ModeZoom,
    CommandId::ModePan,
    CommandId::ModeLut,
    CommandId::ViewScoutBar,
    CommandId::Layout1x1,
    CommandId::Layout2x2,
    CommandId::LayoutCustom,
    CommandId::ModeClipRectangle,
    CommandId::ModeClipCircle,
    CommandId::ModeClipManual,
    CommandId::ModeDistance,
    CommandId::ModeAngle,
    CommandId::ModeText,
    CommandId::ModeArrow,
    CommandId::ModeStatisticOval,
    CommandId::ModeStatisticRectangle,
    CommandId::ModeStatisticManual,
    CommandId::DicomInfo,
    CommandId::OrderBySlice,
    CommandId::OrderByEcho,
    CommandId::WindowCascade,
    CommandId::WindowAutoArrange,
    CommandId::ViewToolbar,
    CommandId::ViewStatusBar,
    CommandId::Invert,
    CommandId::ViewFullScreen,
    CommandId::LinkSeries,
    CommandId::ReferenceLines,
    CommandId::Clip,
    CommandId::Measure,
    CommandId::Statistic,
};

// Table 128 of the main window: New, Open, Open Disc or Folder, Save, and the editing and
// pane keys, which nothing carries out (bound so that those keys do nothing anywhere).
constexpr CAccelerator kTable128[] = {
    {QKeyCombination(Qt::ControlModifier, Qt::Key_N), CommandId::FileNew},
    {QKeyCombination(Qt::ControlModifier, Qt::Key_O), CommandId::FileOpen},
    {QKeyCombination(Qt::ControlModifier | Qt::ShiftModifier, Qt::Key_O), CommandId::FileOpenSource},
    {QKeyCombination(Qt::ControlModifier, Qt::Key_S), CommandId::FileSave},
    {QKeyCombination(Qt::ControlModifier, Qt::Key_Z), CommandId::EditUndo},
    {QKeyCombination(Qt::AltModifier, Qt::Key_Backspace), CommandId::EditUndo},
    {QKeyCombination(Qt::ControlModifier, Qt::Key_X), CommandId::EditCut},
    {QKeyCombination(Qt::ShiftModifier, Qt::Key_Delete), CommandId::EditCut},
    {QKeyCombination(Qt::ControlModifier, Qt::Key_C), CommandId::EditCopy},
    {QKeyCombination(Qt::ControlModifier, Qt::Key_Insert), CommandId::EditCopy},
    {QKeyCombination(Qt::ControlModifier, Qt::Key_V), CommandId::EditPaste},
    {QKeyCombination(Qt::ShiftModifier, Qt::Key_Insert), CommandId::EditPaste},
    {QKeyCombination(Qt::Key_F6), CommandId::NextPane},
    {QKeyCombination(Qt::ShiftModifier, Qt::Key_F6), CommandId::PrevPane},
    {QKeyCombination(Qt::Key_F11), CommandId::ViewFullScreen},
};

// Table 130 of the series window.
constexpr CAccelerator kTable130[] = {
    {QKeyCombination(Qt::ControlModifier, Qt::Key_Right), CommandId::NextSeries},
    {QKeyCombination(Qt::ControlModifier, Qt::Key_Left), CommandId::PreviousSeries},
    {QKeyCombination(Qt::Key_Delete), CommandId::DeleteMeasure},
    {QKeyCombination(Qt::ControlModifier, Qt::Key_L), CommandId::LinkSeries},
};

// The menu text without the key and the mnemonic marks: the tool tip of a button.
QString ButtonText(QString text) {
    // Keeps the text before the first tab and drops every '&': "N&ext Series\tCtrl + Right" gives
    // "Next Series".
    text = text.section(QLatin1Char('\t'), 0, 0);
    text.remove(QLatin1Char('&'));
    return text;
}

} // namespace

CCommandRouter::CCommandRouter(QObject* parent) : QObject(parent) {
    for (CommandId id : kAllCommandIds) {
        // The menus show the text after the tab as the key, also for keys that no shortcut
        // of ours carries (the view browses with Home, End, Left and Right itself).
        const QString text = QString::fromLatin1(DefaultText(id));
        // The router is the parent, so the actions are deleted with it; m_actions holds only these
        // pointers.
        auto* action = new QAction(text, this);
        // Only a text with a key part gets an explicit tool tip and icon text, so that the key
        // shown after the tab does not appear on a button.
        if (text.contains(QLatin1Char('\t'))) {
            action->setToolTip(ButtonText(text));
            action->setIconText(ButtonText(text));
        }
        // The action's data carries the id as an int, so a handler given only the QAction can tell
        // which command it is.
        action->setData(ToInt(id));
        action->setCheckable(IsCheckable(id));
        // Every action starts disabled until the first UpdateActions asks the chain.
        action->setEnabled(false);
        connect(action, &QAction::triggered, this, [this, id] { Execute(id); });
        m_actions.emplace(id, action);
    }
    // Binds both tables at once, as if a series window were active; callers switch with
    // ApplyAccelerators when the active window changes.
    ApplyAccelerators(true);
}

CCommandRouter::~CCommandRouter() = default;

std::vector<CCommandTarget*> CCommandRouter::Chain() const {
    std::vector<CCommandTarget*> chain;
    // With no provider, the chain stays empty.
    if (m_provider)
        m_provider(chain);
    return chain;
}

QAction* CCommandRouter::Action(CommandId id) const {
    const auto found = m_actions.find(id);
    return found == m_actions.end() ? nullptr : found->second;
}

bool CCommandRouter::Execute(CommandId id) {
    bool handled = false;
    {
        // A checkable action toggles itself when triggered; its update handler decides.
        for (CCommandTarget* target : Chain()) {
            // Null entries in the chain are skipped, so a provider may leave gaps for missing
            // links.
            if (target && target->OnCommand(id)) {
                handled = true;
                break;
            }
        }
    }
    // Runs whether or not a target handled the command: Qt has already flipped a checkable action
    // on trigger, and this puts its check mark back to what the update handlers say.
    UpdateActions();
    // The signal fires only for a handled command, so listeners never react to an ignored key or
    // click.
    if (handled)
        emit commandExecuted(id);
    return handled;
}

CCommandState CCommandRouter::QueryState(CommandId id) const {
    // The default CCommandState is answered when no target decides the command; the chain is asked
    // afresh on each call.
    CCommandState state;
    for (CCommandTarget* target : Chain()) {
        CCommandState asked;
        if (target && target->OnUpdateCommand(id, asked))
            return asked;
    }
    return state;
}

void CCommandRouter::UpdateActions() {
    // Guards against re-entry. An update handler that leads to Execute would call UpdateActions
    // again, and that nested call returns at once instead of recursing.
    if (m_executing)
        return;
    m_executing = true;
    // The chain is fetched once for the whole pass, so every action is judged against the same
    // targets.
    const std::vector<CCommandTarget*> chain = Chain();
    for (const auto& [id, action] : m_actions) {
        CCommandState state;
        for (CCommandTarget* target : chain) {
            CCommandState asked;
            if (target && target->OnUpdateCommand(id, asked)) {
                state = asked;
                break;
            }
        }
        action->setEnabled(state.enabled);
        // Only checkable actions take the checked state, so setChecked is not called on an action
        // that cannot hold it.
        if (action->isCheckable())
            action->setChecked(state.checked);
    }
    m_executing = false;
}

void CCommandRouter::WatchMenu(QMenu* menu) {
    // The actions are refreshed each time the menu is about to show, so its items reflect the
    // current chain rather than the state at the last command.
    connect(menu, &QMenu::aboutToShow, this, &CCommandRouter::UpdateActions);
}

void CCommandRouter::AddShortcutsTo(QWidget* widget) const {
    // Every action named by either table is added, whichever table is bound at the moment; the
    // keys that actually fire are set by ApplyAccelerators. m_actions.at expects each command in a
    // table to have an action.
    for (const int table : {128, 130})
        for (const CAccelerator& accelerator : AcceleratorTable(table))
            widget->addAction(m_actions.at(accelerator.id)); // once, however often added
}

void CCommandRouter::ApplyAccelerators(bool seriesWindowActive) {
    // With a series window active, 130 comes first so that its command wins any key that both
    // tables hold; otherwise only 128's keys are bound.
    const std::vector<CAccelerator> bound =
        seriesWindowActive ? ResolveAccelerators({AcceleratorTable(130), AcceleratorTable(128)})
                           : ResolveAccelerators({AcceleratorTable(128)});
    std::map<CommandId, QList<QKeySequence>> keys;
    // Several keys of one command are gathered into one list: EditUndo gets both Ctrl+Z and
    // Alt+Backspace.
    for (const CAccelerator& accelerator : bound)
        keys[accelerator.id].append(QKeySequence(accelerator.key));
    for (const auto& [id, action] : m_actions) {
        const auto found = keys.find(id);
        // An action that no bound key names gets an empty list, which clears any shortcut it had
        // from an earlier call.
        const QList<QKeySequence> wanted = found == keys.end() ? QList<QKeySequence>() : found->second;
        // An unchanged action is skipped, so switching windows touches only the actions whose keys
        // differ.
        if (action->shortcuts() == wanted)
            continue;
        action->setShortcuts(wanted);
        // A window shortcut fires while the window holding the action is active, which is why
        // AddShortcutsTo adds the actions to widgets.
        action->setShortcutContext(Qt::WindowShortcut);
    }
}

std::span<const CAccelerator> CCommandRouter::AcceleratorTable(int tableId) {
    if (tableId == 128)
        return kTable128;
    if (tableId == 130)
        return kTable130;
    // Any other id gives an empty span, so resolving it binds no key.
    return {};
}

std::vector<CAccelerator>
CCommandRouter::ResolveAccelerators(std::initializer_list<std::span<const CAccelerator>> tables) {
    std::vector<CAccelerator> bound;
    // A key already taken by an earlier entry, in the same table or an earlier one, is dropped:
    // the first command listed for a key is the one it sends.
    for (const std::span<const CAccelerator> table : tables)
        for (const CAccelerator& accelerator : table)
            if (std::none_of(bound.begin(), bound.end(),
                             [&](const CAccelerator& taken) { return taken.key == accelerator.key; }))
                bound.push_back(accelerator);
    return bound;
}

const char* CCommandRouter::DefaultText(CommandId id) {
    for (const CommandText& entry : kTexts)
        if (entry.id == id)
            return entry.text;
    // An id without an entry gets an empty text, so its action is made with no label.
    return "";
}

bool CCommandRouter::IsCheckable(CommandId id) {
    for (CommandId checkable : kCheckable)
        if (checkable == id)
            return true;
    return false;
}
