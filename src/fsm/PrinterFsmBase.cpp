// The shared part of the two printer status machines: the operator window and the time-out.
#include "fsm/PrinterFsmBase.h"

#include "Oxel.h"
#include "machine/lcd/OxelLcd.h"
#include "printer/OxelPrinter.h"

PrinterFsmBase::PrinterFsmBase(Oxel* oxel) : FsmBase(oxel, nullptr) {}

void PrinterFsmBase::closeWindows()
{
    while (windowCount > 0) {
        oxel->lcd->close_lcdwin();
        oxel->lcd->update();
        --windowCount;
    }
}

void PrinterFsmBase::updateLCD()
{
    ++windowCount;
    oxel->lcd->update();
}

void PrinterFsmBase::errorReset()
{
    timer.start();
    pollPrinter = false;
    oxel->printer->reInitialize();
    updateLCD();
}
