#include "app/app_context.h"
#include "assets/texture_loader.h"

int main() {
    return theApp.RunDemo(nullptr, nullptr, LoadTexturesThread);
}
