// The colour model with the settings of the margin sheet described: paper
// margins on or off (0x183), the paper list of the full-scale page (0x720),
// the four margins 4.2 to 50.0 mm (0x721-0x724), the print area (0x17F) and
// the print position (0x17E, `positions` of its five positions), its
// adjustment (0x1CB) and shifts of -50.0 to 50.0 mm (0x1CC, 0x1CD), and the
// margin sheet's title (function 0x9010).
#pragma once
#include <string>

#include "dddquery/testsupport/model_fixture.h"

namespace uitest {

inline dddqtest::Edits marginModelEdits(int positions = 5) {
  std::string settings =
      "\nsettings:\n"
      "  paper_margins:   {id: 0x183, type: u16}\n"
      "  margin_paper:    {id: 0x720, type: u16}\n"
      "  margin_left:     {id: 0x721, type: i32}\n"
      "  margin_right:    {id: 0x722, type: i32}\n"
      "  margin_top:      {id: 0x723, type: i32}\n"
      "  margin_bottom:   {id: 0x724, type: i32}\n"
      "  print_area:      {id: 0x17F, type: u16}\n"
      "  print_position:  {id: 0x17E, type: u16}\n"
      "  adjust_position: {id: 0x1CB, type: u8}\n"
      "  shift_x:         {id: 0x1CC, type: i16}\n"
      "  shift_y:         {id: 0x1CD, type: i16}\n";
  std::string options =
      "\noptions:\n"
      "  - setting: 0x9010\n"
      "    name: Margins\n"
      "    type: u16\n"
      "    default: Settings\n"
      "    items:\n"
      "      - {name: Settings, value: 0}\n"
      "  - setting: paper_margins\n"
      "    name: Use paper margins\n"
      "    method: 1\n"
      "    default: \"Off\"\n"
      "    items:\n"
      "      - {name: \"On\", value: 1}\n"
      "      - {name: \"Off\", value: 0}\n"
      "  - setting: margin_paper\n"
      "    name: Paper\n"
      "    default: A4\n"
      "    items:\n"
      "      - {name: A3, value: 8, ref: {paper: 8}}\n"
      "      - {name: A4, value: 9, ref: {paper: 9}}\n"
      "      - {name: A5, value: 11, ref: {paper: 11}}\n"
      "      - {name: Letter, value: 1, ref: {paper: 1}}\n"
      "      - {name: User defined 1, value: 262, ref: {paper: 262}}\n"
      "  - setting: print_area\n"
      "    name: Print area\n"
      "    default: Standard\n"
      "    items:\n"
      "      - {name: Standard, value: 0}\n"
      "      - {name: Whole page, value: 1}\n"
      "  - setting: print_position\n"
      "    name: Print position\n"
      "    default: Centre\n"
      "    items:\n";
  const char* names[] = {"Centre", "Top left", "Top right", "Bottom left", "Bottom right"};
  for (int i = 0; i < positions; ++i)
    options += "      - {name: " + std::string(names[i]) + ", value: " + std::to_string(i) + "}\n";
  const char* sides[][2] = {{"margin_left", "Left margin"},
                            {"margin_right", "Right margin"},
                            {"margin_top", "Top margin"},
                            {"margin_bottom", "Bottom margin"}};
  options +=
      "  - setting: adjust_position\n"
      "    name: Adjust the print position\n"
      "    method: 1\n"
      "    default: \"Off\"\n"
      "    items:\n"
      "      - {name: \"Off\", value: 0}\n"
      "      - {name: \"On\", value: 1}\n";
  for (const char* shift : {"shift_x", "shift_y"})
    options += std::string("  - setting: ") + shift +
               "\n    name: Shift\n    method: 4\n    default: \"0.0\"\n    items:\n"
               "      - {name: \"-50.0\", value: -500}\n      - {name: \"50.0\", value: 500}\n"
               "      - {name: \"0.0\", value: 0}\n";
  for (const auto& side : sides)
    options += std::string("  - setting: ") + side[0] + "\n    name: " + side[1] +
               "\n    method: 4\n    default: \"4.2\"\n    items:\n"
               "      - {name: \"4.2\", value: 42}\n      - {name: \"50.0\", value: 500}\n";
  return {{"\nsettings:\n", settings}, {"\noptions:\n", options}};
}

}  // namespace uitest
