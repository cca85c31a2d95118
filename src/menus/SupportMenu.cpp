// The support menu: the service functions and the instrument's network address.
#include "menus/SupportMenu.h"

#include "Log.h"
#include "machine/lcd/OxelLcd.h"
#include "menus/SupportFileMenu.h"
#include "menus/UpgradeSoftwareMenu.h"
#include "platform/Platform.h"
#include "platform/SystemControl.h"

// The first field of each row is the selection that enterkey switches on.
const MenuItem SupportMenu::items[] = {
    {1, "Create Support File", 147, 0},
    {2, "Upgrade Software", 148, 0},
    {3, "Export Results", 206, 0},
    {4, "EXIT   ", 133, 0},
};
const MenuStruct SupportMenu::supportmenu = {146, 4, 4, SupportMenu::items};
// Asked in this order: an address on "eth0" hides one on "zero".
const char* const SupportMenu::addressInterfaces[] = {"eth0", "zero"};

SupportMenu::SupportMenu(MenuBase* parent, OxelLcd* lcd) : MenuBase(parent, "SupportMenu", &supportmenu, lcd)
{
    DPRINTF(LogLevel::DEBUG, ": begin\n");
    // The menu's own window is opened here and closed in the destructor.
    lcd->open_lcdwin();
    lcd->clear_lcdwin();
    DPRINTF(LogLevel::DEBUG, ": end\n");
}

SupportMenu::~SupportMenu()
{
    lcd->close_lcdwin();
}

void SupportMenu::display()
{
    DPRINTF(LogLevel::DEBUG, ": begin(%s)\n", name);
    drawMenu(0);
    drawIPAddressOnBottom();
    lcd->update();
    DPRINTF(LogLevel::DEBUG, ": end(%s)\n", name);
}

MenuBase* SupportMenu::enterkey()
{
    DPRINTF(LogLevel::DEBUG, ": %s\n", name);
    switch (selection) {
    case 1:
        DPRINTF(LogLevel::DEBUG, "menu action: create support file\n");
        // The new menu becomes the current one, with this menu as its parent for the return.
        return new SupportFileMenu(this, lcd);
    case 2:
        DPRINTF(LogLevel::DEBUG, "menu action: upgrade software\n");
        return new UpgradeSoftwareMenu(this, lcd);
    case 3:
        DPRINTF(LogLevel::DEBUG, "menu action: external dump\n");
        // The upload runs on this thread and waits up to ResultsUpload::TIME_LIMIT, 30 s. Its
        // outcome is not used here, and the menu stays.
        storageDumpFTP();
        return this;
    case 4:
        DPRINTF(LogLevel::DEBUG, "menu action: EXIT\n");
        return nullptr;
    default:
        return this;
    }
}

void SupportMenu::drawIPAddressOnBottom()
{
    // The line is drawn again on every display: an address gone or shortened since the last one
    // must not leave its old text behind.
    lcd->fill_lcdwin(ADDRESS_ROW, 0, ADDRESS_ROW + font.getHeight(), LcdImage::WIDTH, 0);
    SystemControl& system = Platform::systemControl();
    for (const char* interface : addressInterfaces) {
        const std::optional<QString> address = system.interfaceAddress(QLatin1String(interface));
        if (address) {
            const QByteArray text = address->toLatin1();
            DPRINTF(LogLevel::DEBUG, "%s  <---- IP Address | %s\n", text.constData(), interface);
            lcd->display_IPAddress(text.constData());
            // Only the first address found is drawn.
            return;
        }
    }
    // With no address the cleared band stays empty.
    DPRINTF(LogLevel::DEBUG, "NO IP ADDRESS FOUND\n");
}

ResultsUpload::Outcome SupportMenu::storageDumpFTP()
{
    return ResultsUpload::uploadToConfiguredHost();
}
