// Text through the NT 4.0 engine host: a TrueType font downloaded as
// outlines, a vertical face downloaded as bitmaps and a device font of the
// colour model on two pages of one job; each page downloads its fonts again
// (the font cache is emptied at every page end), the pages read back with
// the strict PCL XL reader, and the font names and downloaded glyphs are
// those ombrgr writes for the same text.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "cddd/cddd.h"
#include "control_stream.h"
#include "defaults/cdm_defaults.h"
#include "devmode/devmode.h"
#include "drvhost.h"
#include "km_printer_fixture.h"
#include "machine_fixture.h"
#include "plat/control.h"
#include "plat/engine_build.h"
#include "plat/engine_km_build.h"
#include "plat/engine_text_build.h"
#include "plat/win.h"
#include "printerdata/printerdata.h"
#include "pxl_decoder.h"
#include "settings/ddm_access.h"

namespace {

using kmtest::Bytes;
using kmtest::stripObjectKinds;

// What a page says about its text: the font names set, the fonts whose
// headers were downloaded, the downloaded characters (font, code, data) and
// the Text operators.
struct PageText {
  std::vector<std::string> setFonts, headers;
  std::vector<std::string> chars;
  size_t texts = 0;
};

std::string nameOf(const pxl::Operator& op) {
  for (const auto& a : op.attributes)
    if (a.name == "FontName") return a.value.text();
  return {};
}

PageText pageText(const std::vector<pxl::Operator>& ops) {
  PageText t;
  std::string font;
  for (const pxl::Operator& op : ops) {
    if (op.name == "SetFont") t.setFonts.push_back(nameOf(op));
    if (op.name == "BeginFontHeader") t.headers.push_back(nameOf(op));
    if (op.name == "BeginChar") font = nameOf(op);
    if (op.name == "ReadChar")
      t.chars.push_back(font + "/" + std::to_string((int)op.num(0xA2)) + "/" +
                        std::to_string(op.data.size()));
    if (op.name == "Text") ++t.texts;
  }
  return t;
}

// The operators of each page (BeginPage to EndPage).
std::vector<std::vector<pxl::Operator>> pages(const std::vector<pxl::Operator>& ops) {
  std::vector<std::vector<pxl::Operator>> out;
  bool in = false;
  for (const pxl::Operator& op : ops) {
    if (op.tag == 0x43) {
      in = true;
      out.emplace_back();
    }
    if (in) out.back().push_back(op);
    if (op.tag == 0x44) in = false;
  }
  return out;
}

struct TextObjects {
  std::vector<FONTOBJ*> fonts;
  std::vector<STROBJ*> strings;
  std::vector<BRUSHOBJ*> brushes;
  ~TextObjects() {
    for (STROBJ* s : strings) plat_EngDeleteString(s);
    for (FONTOBJ* f : fonts) plat_EngDeleteFont(f);
    for (BRUSHOBJ* b : brushes) plat_EngDeleteBrush(b);
  }
};

class Ombrkm4Text : public kmtest::PrinterTest {
 protected:
  // Two pages of the same three lines; the spooled job. *deviceFace: the
  // device font used (empty when the device offers none).
  Bytes print(const char* name, ULONG engine, std::vector<BYTE> dm, std::u16string* deviceFace) {
    const std::string n8(name);
    std::u16string n16(n8.begin(), n8.end());
    DrvHost* host = drvhost_Load(n16.c_str(), engine);
    EXPECT_NE(host, nullptr) << GetLastError();
    if (!host) return {};
    DrvHostDevice* dev = drvhost_EnableDevice(host, dm.data(), u"P");
    EXPECT_NE(dev, nullptr);
    if (dev) {
      TextObjects o;
      o.brushes.push_back(plat_EngCreateSolidBrush(0, 0));
      auto font = [&](const std::u16string& face) {
        LOGFONTW lf{};
        lf.lfHeight = -50;
        lf.lfWeight = 400;
        memcpy(lf.lfFaceName, face.data(), face.size() * sizeof(WCHAR));
        o.fonts.push_back(plat_EngCreateDeviceFont(dev->hdev, &lf, 600, 600));
        return o.fonts.back();
      };
      const std::vector<std::u16string> faces = plat_EngDeviceFontFaces(dev->hdev);
      *deviceFace = faces.empty() ? u"" : faces[0];
      EXPECT_TRUE(drvhost_StartDoc(host, dev, u"Text"));
      auto textOut = drvhost_Get<PFN_DrvTextOut>(host, INDEX_DrvTextOut);
      EXPECT_NE(textOut, nullptr);
      for (int page = 0; page < 2 && textOut; ++page) {
        EXPECT_TRUE(drvhost_StartPage(host, dev));
        SURFOBJ* so = EngLockSurface(dev->hsurf);
        auto line = [&](FONTOBJ* f, const std::u16string& text, LONG y) {
          ASSERT_NE(f, nullptr);
          STROBJ* s = plat_EngCreateString(f, text.data(), (ULONG)text.size(), POINTL{300, y}, nullptr);
          ASSERT_NE(s, nullptr);
          o.strings.push_back(s);
          POINTL origin{0, 0};
          EXPECT_TRUE(textOut(so, s, f, nullptr, nullptr, nullptr, o.brushes[0], nullptr, &origin, 0x0D0D));
        };
        line(font(u"Arial"), u"Outline", 400);
        line(font(u"@Arial"), u"Bits", 600);
        if (!deviceFace->empty()) line(font(*deviceFace), u"Device", 800);
        EngUnlockSurface(so);
        EXPECT_TRUE(drvhost_SendPage(host, dev));
      }
      EXPECT_TRUE(drvhost_EndDoc(host, dev, 0));
      drvhost_DisableDevice(host, dev);
    }
    drvhost_Unload(host);
    auto jobs = plat_GetJobs(name);
    EXPECT_FALSE(jobs.empty());
    return jobs.empty() ? Bytes{} : jobs.back().data;
  }

  // The kernel stream's pages read by the strict reader (object kinds
  // taken out of SetColorSpace, as the spooler side does).
  std::vector<std::vector<pxl::Operator>> kernelPages(const Bytes& stream) {
    std::vector<ctlstream::Item> all;
    std::string error;
    EXPECT_TRUE(ctlstream::split(stream, &all, &error)) << error;
    std::vector<std::vector<pxl::Operator>> out;
    std::vector<ctlstream::Item> page;
    bool in = false;
    for (const ctlstream::Item& it : all) {
      if (it.command && it.code == 138) {
        in = true;
        page.clear();
      }
      if (in) page.push_back(it);
      if (in && it.command && it.code == 140) {
        in = false;
        pxl::Result r = pxl::decodeFragment(stripObjectKinds(ctlstream::pclxl(page)), pxl::Start::Page);
        EXPECT_TRUE(r.ok) << r.describe() << "\n" << ctlstream::listing(page);
        out.push_back(r.job.ops);
      }
    }
    return out;
  }
};

TEST_F(Ombrkm4Text, TrueTypeBitmapAndDeviceFontsOnTwoPagesAsOmbrgrWritesThem) {
  std::vector<BYTE> dmKm = install("C35", 2);
  std::vector<BYTE> dmGr = install("C35G", 3);
  std::u16string kmFace, grFace;
  const size_t before = plat_EngLiveMemBlocks(0);
  const Bytes km = print("C35", DDI_DRIVER_VERSION_NT4, dmKm, &kmFace);
  // Everything the kernel build took from the engine went back at disable.
  EXPECT_EQ(plat_EngLiveMemBlocks(0), before);
  const Bytes gr = print("C35G", DDI_DRIVER_VERSION_NT5, dmGr, &grFace);
  EXPECT_FALSE(kmFace.empty());
  EXPECT_EQ(kmFace, grFace);

  const auto kernel = kernelPages(km);
  ASSERT_EQ(kernel.size(), 2u);
  pxl::Result user = pxl::decode(gr);
  ASSERT_TRUE(user.ok) << user.describe();
  const auto userPages = pages(user.job.ops);
  ASSERT_EQ(userPages.size(), 2u);
  for (size_t p = 0; p < 2; ++p) {
    SCOPED_TRACE("page " + std::to_string(p + 1));
    const PageText k = pageText(kernel[p]), u = pageText(userPages[p]);
    EXPECT_EQ(k.texts, 3u);
    // Each page downloads the outline and the bitmap font anew.
    ASSERT_EQ(k.headers.size(), 2u);
    EXPECT_NE(k.headers[0].find(":OL"), std::string::npos) << k.headers[0];
    EXPECT_NE(k.headers[1].find(":BM"), std::string::npos) << k.headers[1];
    EXPECT_GE(k.chars.size(), 8u);
    EXPECT_EQ(k.setFonts.size(), 3u);
    EXPECT_EQ(k.headers, u.headers);
    EXPECT_EQ(k.setFonts, u.setFonts);
    EXPECT_EQ(k.chars, u.chars);
  }
}

// The family list the printer interface writes beside system32: a device
// font whose device name is an installed TrueType family is not offered;
// without the file every device font is. The colour model's Courier has the
// device name "CS Courier".
TEST_F(Ombrkm4Text, ADeviceFontNamedInTheFamilyListIsNotOffered) {
  std::vector<BYTE> dm = install("C35", 2);
  auto faces = [&]() {
    DrvHost* host = drvhost_Load(u"C35", DDI_DRIVER_VERSION_NT4);
    EXPECT_NE(host, nullptr);
    if (!host) return std::vector<std::u16string>{};
    DrvHostDevice* dev = drvhost_EnableDevice(host, dm.data(), u"P");
    EXPECT_NE(dev, nullptr);
    std::vector<std::u16string> out =
        dev ? plat_EngDeviceFontFaces(dev->hdev) : std::vector<std::u16string>{};
    if (dev) drvhost_DisableDevice(host, dev);
    drvhost_Unload(host);
    return out;
  };
  const std::vector<std::u16string> all = faces();
  ASSERT_GE(all.size(), 2u);
  ASSERT_EQ(std::count(all.begin(), all.end(), u"Courier"), 1);
  // The data file's path up to its last "system32", as the driver record gives it.
  DWORD needed = 0;
  GetPrinterDriverW(printers_[0], nullptr, 2, nullptr, 0, &needed);
  std::vector<BYTE> info(needed);
  ASSERT_TRUE(GetPrinterDriverW(printers_[0], nullptr, 2, info.data(), needed, &needed));
  std::u16string data((const char16_t*)((DRIVER_INFO_2W*)info.data())->pDataFile);
  std::u16string lower = data;
  for (char16_t& c : lower)
    if (c >= u'A' && c <= u'Z') c = (char16_t)(c + 32);
  const size_t at = lower.rfind(u"system32");
  ASSERT_NE(at, std::u16string::npos) << "no system32 in the data-file path";
  const std::u16string path = data.substr(0, at + 8) + u"\\qmxttpcl.tmp";
  Bytes list;
  for (const std::u16string& n : {std::u16string(u"Arial"), std::u16string(u"CS Courier")}) {
    for (char16_t c : n) list.push_back((uint8_t)c), list.push_back((uint8_t)(c >> 8));
    list.push_back(0), list.push_back(0);
  }
  list.push_back(0), list.push_back(0);
  Bytes file = {(uint8_t)list.size(), (uint8_t)(list.size() >> 8), 0, 0};
  file.insert(file.end(), list.begin(), list.end());
  HANDLE h = CreateFileW((LPCWSTR)path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  DWORD written = 0;
  ASSERT_TRUE(WriteFile(h, file.data(), (DWORD)file.size(), &written, nullptr));
  CloseHandle(h);
  const std::vector<std::u16string> left = faces();
  EXPECT_EQ(left.size(), all.size() - 1);
  EXPECT_EQ(std::count(left.begin(), left.end(), u"Courier"), 0);
}

}  // namespace
