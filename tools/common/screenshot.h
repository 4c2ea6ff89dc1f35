#pragma once

#include <string>

// Writes the current context's back buffer (width x height from 0, 0) to a PNG.
bool SaveBackBufferPng(const std::string& path, int width, int height);
