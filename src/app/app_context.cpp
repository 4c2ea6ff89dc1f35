#include "app/app_context.h"

AppContext theApp;

void AppContext::SwapFrame() {
    if (presentFrame) {
        presentFrame();
    } else {
        platform::SwapWindow(deviceContext);
    }
}
