/*
 * Holds the item lists of the tool bar's drop-down menus in a static table keyed by menu id, and
 * fills a QMenu from one with the command router's actions, so the tool bar and the Tools submenus
 * list the same items in the same order.
 */
#include "app/DropDownMenus.h"

#include <QMenu>

#include <map>

#include "commands/CCommandRouter.h"

const std::vector<int>& DropDownMenuItems(int menuId) {
    using C = CommandId;
    // Command ids must therefore never be 0, because FillDropDownMenu treats 0 as a separator.
    constexpr int kSeparator = 0;
    static const std::map<int, std::vector<int>> menus = {
        {166,
         {ToInt(C::ModeClipRectangle), ToInt(C::ModeClipCircle), ToInt(C::ModeClipManual), kSeparator,
          ToInt(C::ResetClip)}},
        {168,
         {ToInt(C::Mirror), ToInt(C::Flip), kSeparator, ToInt(C::Rotate90Left), ToInt(C::Rotate90Right),
          ToInt(C::Rotate180), kSeparator, ToInt(C::ResetRotation)}},
        {169,
         {ToInt(C::ModeDistance), ToInt(C::ModeAngle), ToInt(C::ModeText), ToInt(C::ModeArrow), kSeparator,
          ToInt(C::DeleteMeasure), ToInt(C::ResetMeasure)}},
        {171,
         {ToInt(C::ModeStatisticRectangle), ToInt(C::ModeStatisticOval), ToInt(C::ModeStatisticManual),
          kSeparator, ToInt(C::DuplicateStatistic)}},
        {173,
         {ToInt(C::ResetLut), ToInt(C::ResetZoomPan), ToInt(C::ResetRotation), ToInt(C::ResetMeasure),
          ToInt(C::ResetClip), kSeparator, ToInt(C::ResetAll)}},
    };
    // The reference returned stays valid because both the table and this empty list are function
    // statics.
    static const std::vector<int> none;
    const auto found = menus.find(menuId);
    return found == menus.end() ? none : found->second;
}

bool FillDropDownMenu(QMenu& menu, int menuId, CCommandRouter& router) {
    const std::vector<int>& items = DropDownMenuItems(menuId);
    if (items.empty())
        return false;
    for (const int id : items) {
        if (id == 0)
            menu.addSeparator();
        else
            menu.addAction(router.Action(static_cast<CommandId>(id)));
    }
    // Watching starts only after the menu is filled, so the router updates every item before the
    // menu shows.
    router.WatchMenu(&menu);
    return true;
}
