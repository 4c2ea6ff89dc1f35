#include "shell/app_context.h"

int main() { return theApp.RunDemo(nullptr, nullptr, nullptr); }
