#include "assets/texture_loader.h"
#include "shell/app_context.h"

int main() {
    return theApp.RunDemo(nullptr, nullptr, LoadTexturesThread);
}
