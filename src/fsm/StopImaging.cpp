// Stops the camera and the lamp for a machine that gives up an image under way.
#include "fsm/StopImaging.h"

#include "Log.h"
#include "Oxel.h"
#include "machine/OxelCamera.h"
#include "machine/OxelLamp.h"

void StopImaging::stop(Oxel& oxel)
{
    LOG_FILE(LogLevel::TRACE, QStringLiteral("Stopping the camera and the lamp of an abandoned image"));
    oxel.camera->abortImageAcquisition();
    oxel.lamp->off();
}
