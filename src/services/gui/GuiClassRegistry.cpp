/*
 * Expands the screen and dialog lists twice, once into a table of names and once into factory
 * registrations with the player. Both expansions keep the same order, screens, credits, then
 * dialogs, so a class added to a list appears in both.
 */
#include "services/gui/GuiClassRegistry.h"

#include "services/gui/CGFxPlayer.h"
#include "services/gui/GuiCredits.h"
#include "services/gui/GuiDialogFactories.h"
#include "services/gui/Interim/Screens.h"

namespace NGFxGUI {

const std::array<const char*, kScreenClassCount + kDialogClassCount>& registeredClassNames()
{
    // The dialog count is written by hand: more names than the array's size do not compile, fewer
    // leave null pointers at its end.
    static constexpr std::array<const char*, kScreenClassCount + kDialogClassCount> kNames = {
#define MERCHANT_GUI_SCREEN(Class) #Class,
#include "services/gui/Interim/ScreenList.inc"
#undef MERCHANT_GUI_SCREEN
        GuiCredits::kTypeName,
#define MERCHANT_GUI_DIALOG(Class) #Class,
#define MERCHANT_GUI_DIALOG_ALIAS(Name, Class) #Name,
#include "services/gui/DialogList.inc"
#undef MERCHANT_GUI_DIALOG_ALIAS
#undef MERCHANT_GUI_DIALOG
    };
    return kNames;
}

void registerGuiClasses(CGFxPlayer& player)
{
#define MERCHANT_GUI_SCREEN(Class)                                                                                     \
    player.registerScreenFactory(#Class, [](const char* path) -> GuiElement* { return new Class(path); });
#include "services/gui/Interim/ScreenList.inc"
#undef MERCHANT_GUI_SCREEN
    // The screens built beside the framework.
    player.registerScreenFactory(GuiCredits::kTypeName, [](const char* path) -> GuiElement* { return new GuiCredits(path); });
#define MERCHANT_GUI_DIALOG(Class) player.registerScreenFactory(#Class, &create##Class);
// An alias registers a further name for the factory of an existing dialog class.
#define MERCHANT_GUI_DIALOG_ALIAS(Name, Class) player.registerScreenFactory(#Name, &create##Class);
#include "services/gui/DialogList.inc"
#undef MERCHANT_GUI_DIALOG_ALIAS
#undef MERCHANT_GUI_DIALOG
}

} // namespace NGFxGUI
