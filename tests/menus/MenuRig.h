// Test rig of the menus: the LCD driver on a recording board, preferences on a configuration file
// under a fresh root, a stand-in for the menu host and the stored screens of the walks.
#pragma once

#include "machine/lcd/LcdBoardFixture.h"

#include "boards/SimLcdPicture.h"
#include "machine/config/Config.h"
#include "menus/MenuBase.h"

#include <QDir>
#include <QFile>

#include <cstring>

// The configuration the preferences read: every key the menus write is present, so each change
// goes into the file at the next write-back.
inline const QByteArray MENU_CONFIG =
    "<config>\n"
    "  <lastWritten value=\"never\"/>\n"
    "  <international.language value=\"English\"/>\n"
    "  <international.hemaUnits value=\"std\"/>\n"
    "  <international.twelveHourTime value=\"false\"/>\n"
    "  <printer.internal.enable value=\"true\"/>\n"
    "  <printer.external.enable value=\"false\"/>\n"
    "  <support.ftp.host value=\"\"/>\n"
    "</config>\n";

// The menu that opens the menus under test, as the main menu does: a title and two rows.
inline const MenuItem ROOT_ROWS[] = {{1, "LCD Contrast    ", 126, 0}, {2, "Date and Time   ", 127, 0}};
inline const MenuStruct ROOT_MENU = {125, 2, 2, ROOT_ROWS};

class MenuTest : public LcdOnBoard {
protected:
    void SetUp() override
    {
        resetConfig();
        QFile file(root.makeDir(QStringLiteral("/root/config")) + QStringLiteral("/configout.xml"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(MENU_CONFIG);
        file.close();
        Config().init(Config::programSources());
        rig.prefs.init(&config);
        LcdOnBoard::SetUp();
        rootMenu.display();
    }
    void TearDown() override
    {
        while (current != &rootMenu)
            leave();
        resetConfig();
    }
    static void resetConfig()
    {
        Config().clean();
        Config::dirty = 0;
        Config::configFileList = nullptr;
        FaultHandler::Instance()->clear_fault();
    }

    // What the host does with a menu that a handler returned: make it current and draw it.
    void open(MenuBase* menu)
    {
        current = menu;
        current->display();
    }
    // One key as the host handles it: a null result deletes the current menu and goes back to its
    // parent; the menu then current is drawn.
    void press(unsigned key)
    {
        MenuBase* next = current->keyPress(key);
        if (!next && current == &rootMenu) {
            ADD_FAILURE() << "the walk left the menu that opened the menus under test";
            return;
        }
        if (next)
            current = next;
        else
            leave();
        current->display();
    }
    void leave()
    {
        MenuBase* parent = current->parent;
        delete current;
        current = parent;
    }

    // The driver's screen as text.
    QString screen()
    {
        SimLcdScreen shown;
        std::memcpy(shown.plane1.data(), lcd.plane1->getImage(), SimLcdScreen::PLANE_BYTES);
        std::memcpy(shown.plane2.data(), lcd.plane2->getImage(), SimLcdScreen::PLANE_BYTES);
        shown.displayMode = lcd.displayMode;
        return SimLcdPicture::text(shown);
    }
    // Compares the screen with the picture stored as tests/menus/screens/<name>.txt. With
    // OXEL_WRITE_EXPECTED_SCREENS set the picture is written instead (look at it before keeping).
    void expectScreen(const char* name)
    {
        const QString folder = QStringLiteral(OXEL_TESTS_DIR "/menus/screens/");
        QFile file(folder + QLatin1String(name) + QStringLiteral(".txt"));
        if (qEnvironmentVariableIsSet("OXEL_WRITE_EXPECTED_SCREENS")) {
            QDir().mkpath(folder);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(screen().toUtf8());
            return;
        }
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << name;
        EXPECT_EQ(QString::fromUtf8(file.readAll()).toStdString(), screen().toStdString()) << "screen " << name;
    }

    // The configuration file as written so far.
    QString configFile() const
    {
        QFile file(PathRoot::map(QStringLiteral("/root/config/configout.xml")));
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }
    static QString configLine(const char* key, const char* value)
    {
        return QStringLiteral("<%1 value=\"%2\"/>").arg(QLatin1String(key), QLatin1String(value));
    }

    Config config;
    MenuBase rootMenu{nullptr, "RootMenu", &ROOT_MENU, &lcd};
    MenuBase* current = &rootMenu;
};

// Key names for the walk tables.
constexpr unsigned UP = MenuBase::UP_KEY;
constexpr unsigned DOWN = MenuBase::DOWN_KEY;
constexpr unsigned ENTER = MenuBase::ENTER_KEY;
constexpr unsigned ESC = MenuBase::ESCAPE_KEY;
