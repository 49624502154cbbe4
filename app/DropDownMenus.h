#pragma once
// The drop-down menus of the main tool bar: 166 clip, 168 rotation, 169 measure,
// 171 statistic and 173 reset. The Tools menu shows the same menus as submenus, item for
// item, so both are filled from here.

#include <vector>

class CCommandRouter;
class QMenu;

// The command ids of a menu in order, 0 for a separator; empty for an unknown menu.
const std::vector<int>& DropDownMenuItems(int menuId);
// Adds the router's actions of the menu to `menu` and has the router update them before
// it shows; false for an unknown menu.
bool FillDropDownMenu(QMenu& menu, int menuId, CCommandRouter& router);
