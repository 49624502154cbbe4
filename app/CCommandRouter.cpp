/*
 * Routes the viewer's commands between one QAction per command id and a chain of command targets.
 * The constructor creates every action disabled, with its default text, its checkability from
 * kCheckable and the shortcuts of kKeys. Triggering an action calls Execute, which offers the
 * command to each target of the chain in order until one handles it. The chain comes anew from the
 * provider callback on each call. UpdateActions asks the same chain for each action's enabled and
 * checked state and runs after every Execute and before each watched menu shows.
 */
#include "app/CCommandRouter.h"

#include <QAction>
#include <QMenu>
#include <QWidget>

#include <utility>

namespace {

// Pairs a command with the menu text its action starts with; a tab in the text separates the
// accelerator shown beside it.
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
    {CommandId::FileClose, "&Close"},
    {CommandId::WindowCascade, "&Cascade"},
    {CommandId::WindowAutoArrange, "&Auto Arrange"},
    {CommandId::AppAbout, "&About Pixra..."},
    {CommandId::AppExit, "E&xit"},
    {CommandId::ViewToolbar, "&Toolbar"},
    {CommandId::ViewStatusBar, "&Status Bar"},
};

// Commands whose actions are created checkable; every other action is a plain one and ignores the
// checked state in UpdateActions.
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
};

// The series window's accelerators (table 130); the main window adds its own.
struct CommandKey {
    CommandId id;
    QKeyCombination key;
};
// Each entry becomes the shortcut of that command's action, active anywhere in the window that
// holds the action.
const CommandKey kKeys[] = {
    {CommandId::NextSeries, QKeyCombination(Qt::ControlModifier, Qt::Key_Right)},
    {CommandId::PreviousSeries, QKeyCombination(Qt::ControlModifier, Qt::Key_Left)},
    {CommandId::DeleteMeasure, QKeyCombination(Qt::Key_Delete)},
};

} // namespace

CCommandRouter::CCommandRouter(QObject* parent) : QObject(parent) {
    for (CommandId id : kAllCommandIds) {
        // A command missing from kTexts gets an empty string from DefaultText, so its action
        // starts without text.
        QString text = QString::fromLatin1(DefaultText(id));
        // The tab separates the accelerator text; Qt shows the shortcut itself.
        text = text.section(QLatin1Char('\t'), 0, 0);
        auto* action = new QAction(text, this);
        action->setData(ToInt(id));
        action->setCheckable(IsCheckable(id));
        // Disabled until the first UpdateActions asks the chain.
        action->setEnabled(false);
        connect(action, &QAction::triggered, this, [this, id] { Execute(id); });
        m_actions.emplace(id, action);
    }
    for (const CommandKey& key : kKeys) {
        // at() throws when a key's command has no action, so every id in kKeys must be among
        // kAllCommandIds.
        QAction* action = m_actions.at(key.id);
        action->setShortcut(QKeySequence(key.key));
        action->setShortcutContext(Qt::WindowShortcut);
    }
}

CCommandRouter::~CCommandRouter() = default;

// Built on each call, so the chain follows whatever window is active. Without a provider it is
// empty, and Execute then handles nothing.
std::vector<CCommandTarget*> CCommandRouter::Chain() const {
    std::vector<CCommandTarget*> chain;
    if (m_provider)
        m_provider(chain);
    return chain;
}

QAction* CCommandRouter::Action(CommandId id) const {
    const auto found = m_actions.find(id);
    return found == m_actions.end() ? nullptr : found->second;
}

// The first target that returns true from OnCommand handles the command, and later targets are not
// asked. Null entries are skipped. The action states are refreshed even when no target handled the
// command, but commandExecuted is emitted only for a handled one.
bool CCommandRouter::Execute(CommandId id) {
    bool handled = false;
    {
        // A checkable action toggles itself when triggered; its update handler decides.
        for (CCommandTarget* target : Chain()) {
            if (target && target->OnCommand(id)) {
                handled = true;
                break;
            }
        }
    }
    UpdateActions();
    if (handled)
        emit commandExecuted(id);
    return handled;
}

// Answers the state of the first target that claims the command, or a default-constructed state
// when none does.
CCommandState CCommandRouter::QueryState(CommandId id) const {
    CCommandState state;
    for (CCommandTarget* target : Chain()) {
        CCommandState asked;
        if (target && target->OnUpdateCommand(id, asked))
            return asked;
    }
    return state;
}

void CCommandRouter::UpdateActions() {
    // A call made while the loop below is running returns at once, so a target or slot that asks
    // for a refresh during it does not start a second pass.
    if (m_executing)
        return;
    m_executing = true;
    // The chain is fetched once for all actions rather than once per action.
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
        // Only checkable actions take the checked state; for the others only enabled is applied.
        if (action->isCheckable())
            action->setChecked(state.checked);
    }
    m_executing = false;
}

void CCommandRouter::WatchMenu(QMenu* menu) {
    connect(menu, &QMenu::aboutToShow, this, &CCommandRouter::UpdateActions);
}

void CCommandRouter::AddShortcutsTo(QWidget* widget) const {
    for (const auto& [id, action] : m_actions)
        if (!action->shortcut().isEmpty())
            widget->addAction(action);
}

// Linear search of kTexts; an unknown id gives "".
const char* CCommandRouter::DefaultText(CommandId id) {
    for (const CommandText& entry : kTexts)
        if (entry.id == id)
            return entry.text;
    return "";
}

bool CCommandRouter::IsCheckable(CommandId id) {
    for (CommandId checkable : kCheckable)
        if (checkable == id)
            return true;
    return false;
}
