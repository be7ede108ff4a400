// A reader of fax jobs for tests: a fax device's send sheet is written in
// the device's own send-sheet commands, raw, between a PCL XL page start and
// page end; the strict PCL XL reader stops at them. This reader takes each
// run of send-sheet commands out at the offset where the PCL XL reader
// stopped and reads the rest again, so that the job is checked strictly
// apart from the sheet, and the sheet's commands are read by a decoder of
// their own, written apart from the driver's writer.
//
// Send-sheet commands (a 2-byte code, big-endian values, IEEE single floats):
// 0x4152 initialise clip; 0x414B draw mode (byte); 0x414C raster operation
// (byte, u32); 0x414D solid colour (byte, byte kind; kind 4 two zero bytes
// and the colour, else the colour); 0x4441 font (u16); 0x4462 matrix (six
// floats); 0x4464 string (float x, float y, byte 2, u16 count n, n float
// advance widths, u16 byte length m, m bytes of text); 0x4567 form overlay
// (u16 name length m, m bytes, six floats, a byte).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "pxl_decoder.h"

namespace faxsheet {

struct Command {
  uint16_t code = 0;
  std::vector<float> floats;  // matrix: its six values; string: x, y, then the widths; overlay: matrix
  uint16_t number = 0;        // font number
  std::string text;           // string text, overlay form name
};

// Reads the command at offset o; its length, 0 when the bytes there are no
// whole command.
size_t readCommand(const std::vector<uint8_t>& bytes, size_t o, Command* command);

// A job with its send-sheet commands taken out and decoded strictly.
struct Job {
  bool ok = false;
  pxl::Job job;
  // The runs of send-sheet commands in the order of the job.
  std::vector<std::vector<Command>> runs;
  // All of them in one list.
  std::vector<Command> sheet;
  std::string error;
};
Job decode(std::vector<uint8_t> bytes);

// The texts of the string commands.
std::vector<std::string> strings(const std::vector<Command>& sheet);

// The operator tags of each page of a job, between BeginPage and EndPage.
std::vector<std::vector<uint8_t>> pageTags(const pxl::Job& job);

}  // namespace faxsheet
