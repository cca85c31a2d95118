// The support menu: the service functions and the instrument's network address.
#pragma once

#include "menus/MenuBase.h"
#include "menus/ResultsUpload.h"

// Rows: the support file, the restart for a software upgrade, the upload of the stored results,
// EXIT. Draws on a full-screen window of its own, with the network address of "eth0", else of
// "zero", centred at the bottom.
class SupportMenu : public MenuBase {
public:
    static const MenuItem items[];
    static const MenuStruct supportmenu;
    // The interfaces whose address is shown, in the order they are asked.
    static const char* const addressInterfaces[];
    // The top of the address line, where OxelLcd::display_IPAddress draws it.
    static constexpr int ADDRESS_ROW = 138;

    SupportMenu(MenuBase* parent, OxelLcd* lcd);
    ~SupportMenu() override;

    void display() override;
    MenuBase* enterkey() override;
    // The first address found, on the bottom line; nothing when neither interface has one.
    void drawIPAddressOnBottom();
    // The upload of the stored results to the configured FTP server.
    static ResultsUpload::Outcome storageDumpFTP();
};
