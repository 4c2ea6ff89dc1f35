#include "app/app_context.h"

AppContext theApp;

void AppContext::SwapFrame() { platform::SwapWindow(deviceContext); }
