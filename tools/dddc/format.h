// Fixed facts of the device-data format shared by the writer and the dump.
#pragma once

#include <array>

namespace dddc {

// The order of the category table; the reader finds a category by position.
inline constexpr std::array<int, 21> kCategoryOrder = {3,  4,  5,  6,  17, 7,  8,  9,  10, 11, 12,
                                                       13, 14, 15, 16, 18, 19, 20, 21, 22, 23};

// One printer-info item: count 1, or 0 for a 16-bit count stored before the
// elements; element size 1, 2 or 4, or 0 for a stored string.
struct PrinterInfoRow {
  int item;
  const char* key;
  int count;
  int elem;
};

inline constexpr PrinterInfoRow kPrinterInfoItems[] = {
    {0, "category_table_distance", 1, 4},
    {1, "logo_image", 1, 2},
    {2, "header_buffer_size", 1, 4},
    {3, "item3", 0, 2},
    {4, "max_copies", 1, 2},
    {5, "color", 1, 1},
    {6, "printer_object", 1, 4},
    {7, "icm_version", 1, 1},
    {8, "item8", 1, 4},
    {9, "item9", 1, 4},
    {10, "user_paper_fit", 1, 2},
    {11, "item11", 1, 4},
    {12, "option_mask", 1, 4},
    {13, "color_profile", 1, 0},
    {14, "item14", 0, 1},
    {15, "item15", 1, 4},
    {16, "print_rate", 1, 2},
    {17, "module_type0", 1, 0},
    {18, "image_engine_file", 1, 0},
    {19, "spooler_module", 1, 0},
    {20, "document_library", 1, 0},
    {21, "image_engine_library", 1, 0},
    {22, "module_type5", 1, 0},
    {23, "device_kind", 1, 1},
    {24, "fax_header_lines", 1, 2},
    {25, "fax_header_line_size", 1, 2},
    {26, "flags", 1, 4},
    {27, "flags2", 1, 4},
    {28, "flags3", 1, 4},
    {29, "flags4", 1, 4},
    {30, "fax_sheet_fonts", 0, 2},
    {31, "fax_sheet_forms", 0, 0},
    {32, "option_page_target", 1, 0},
    {33, "machine_registry_key", 1, 0},
    {34, "about_version", 1, 0},
    {35, "about_version2", 1, 0},
    {36, "user_registry_key", 1, 0},
    {37, "visible_papers", 0, 2},
    {38, "string_libraries", 0, 0},
    {39, "device_config", 0, 0},
    {40, "device_select_parameter", 1, 0},
    {41, "about_product", 1, 0},
    {42, "item42", 0, 4},
};

inline const char* categoryName(int c) {
  switch (c) {
    case 3:
      return "printer-data options";
    case 4:
      return "options";
    case 5:
      return "input trays";
    case 6:
      return "output trays";
    case 7:
      return "constraints";
    case 8:
      return "requirements";
    case 9:
      return "image conditions";
    case 10:
      return "papers";
    case 11:
      return "fonts";
    case 12:
      return "images";
    case 13:
      return "printer-data option items";
    case 14:
      return "option items";
    case 15:
      return "job commands";
    case 16:
      return "product data";
    case 17:
      return "sizes";
    case 18:
      return "icons";
    case 19:
      return "paper types";
    case 20:
      return "grouped values";
    case 21:
      return "favourites";
    case 22:
      return "device queries";
    case 23:
      return "tray indexes";
    default:
      return "?";
  }
}

}  // namespace dddc
