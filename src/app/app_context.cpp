/*
 * Defines the single shared AppContext that the other layers read and set.
 */
#include "app/app_context.h"

AppContext theApp;
