#pragma once
// Command routing. Every command id has one QAction, made here and nowhere else; menus,
// tool bars, shortcuts and context menus all show these actions. Triggering an action
// offers its command to the targets of the current chain in order (the active view,
// its series window, that window's document, the main window, the application); the
// first target that handles it wins. Update handlers are asked the same way and set
// whether an action is enabled and checked; UpdateActions runs them before a menu or
// tool bar shows and after every change of state.

#include <QObject>

#include <QKeyCombination>

#include <functional>
#include <map>
#include <span>
#include <vector>

#include "commands/CommandIds.h"
#include "display/CCommandState.h"

class QAction;
class QMenu;
class QWidget;

// One key of an accelerator table and the command it sends.
struct CAccelerator {
    QKeyCombination key;
    CommandId id;
};

// One link of the chain: a view, a window, a document adapter, the application.
class CCommandTarget {
public:
    virtual ~CCommandTarget() = default;
    // True when this target handled the command (the chain stops there).
    [[nodiscard]] virtual bool OnCommand(CommandId id) = 0;
    // True when this target decides the command's state (the chain stops there). A
    // target that handles a command without an update rule answers it enabled.
    [[nodiscard]] virtual bool OnUpdateCommand(CommandId id, CCommandState& state) = 0;
};

class CCommandRouter final : public QObject {
    Q_OBJECT
public:
    // Fills the chain, first target first. Asked afresh for every command and update.
    using ChainProvider = std::function<void(std::vector<CCommandTarget*>& chain)>;

    explicit CCommandRouter(QObject* parent = nullptr);
    ~CCommandRouter() override;

    void SetChainProvider(ChainProvider provider) { m_provider = std::move(provider); }
    std::vector<CCommandTarget*> Chain() const;

    // The action of an id (owned by the router); never null for an id of kAllCommandIds.
    QAction* Action(CommandId id) const;
    // Offers the command to the chain; false when no target handled it.
    bool Execute(CommandId id);
    // The state the chain gives the command; disabled when no target decides it.
    CCommandState QueryState(CommandId id) const;
    // Runs every update handler and sets the actions' enabled and checked.
    void UpdateActions();
    // Updates the actions before the menu shows.
    void WatchMenu(QMenu* menu);
    // Adds every action that an accelerator table names to `widget`, so that its keys
    // work while the widget's window is active.
    void AddShortcutsTo(QWidget* widget) const;
    // Binds the keys: the main window's table 128 always, the series window's table 130
    // while a series window is active, and 130 first (a key of both sends 130's command).
    void ApplyAccelerators(bool seriesWindowActive);

    // Table 128 of the main window and table 130 of the series window (empty for others).
    static std::span<const CAccelerator> AcceleratorTable(int tableId);
    // Each key of the tables with the command it sends; a key of an earlier table wins.
    static std::vector<CAccelerator>
    ResolveAccelerators(std::initializer_list<std::span<const CAccelerator>> tables);

    // The menu text the action starts with; after a tab, the key that runs the command.
    static const char* DefaultText(CommandId id);
    // Whether the command can show a check mark.
    static bool IsCheckable(CommandId id);

signals:
    // After a command was handled: the state of others may have changed.
    void commandExecuted(CommandId id);

private:
    ChainProvider m_provider;
    std::map<CommandId, QAction*> m_actions;
    bool m_executing = false;
};
