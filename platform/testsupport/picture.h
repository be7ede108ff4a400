// Test support for pictures of windows: reading back the PNG files the
// stand-in writes, and recording the pictures of what a test shows.
//
// With OMBR_UI_PICTURES naming a folder, every sheet page and modal dialog a
// test shows is written there as <test>-<n>.png with the window dump beside
// it (<test>-<n>.dump); nothing is written when the variable is unset.
// MachineTest switches the recording on in SetUp.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace ombrtest {

// An 8-bit RGB (or RGBA) PNG without interlace: its pixels as 0x00RRGGBB,
// rows top-down. False for anything else or damaged bytes.
struct Picture {
  int width = 0, height = 0;
  std::vector<uint32_t> px;
  uint32_t at(int x, int y) const { return px[(size_t)y * width + x]; }
};
bool readPng(const std::string& hostPath, Picture& out);

// Starts or stops recording (the folder from OMBR_UI_PICTURES).
void recordPictures(const std::string& testName);
void stopRecordingPictures();

}  // namespace ombrtest
