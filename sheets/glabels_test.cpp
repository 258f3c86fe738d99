/*
 * Checks the glabels template reader from the outside: each test hands read_template_folders a
 * list of folders and looks at the sheets or the error text that come back. Most of the input is
 * XML written into a temporary folder, so the lengths, line numbers and names expected here follow
 * from the strings in these tests. One test reads the templates installed on the system, and the
 * last compares the program's own fmod with the one in libm.
 */
#include "sheets/glabels.h"

#include <dirent.h>
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <limits>

#include "sheets/length.h"

namespace {

// A folder of template files written for one test, gone afterwards.
struct TemplateFolder {
  std::string path;
  TemplateFolder() {
    // mkdtemp writes the final name over the X's, so it needs an array it may change, not a string
    // literal.
    char name[] = "/tmp/quorbel-templates-XXXXXX";
    path = mkdtemp(name);
  }
  // rmdir removes only an empty folder, so the files go first. Names starting with a dot are
  // passed over, which covers the entries for the folder itself and its parent; a test that wrote
  // a hidden file would leave the folder behind.
  ~TemplateFolder() {
    if (DIR* dir = opendir(path.c_str())) {
      while (dirent* e = readdir(dir)) {
        if (e->d_name[0] != '.') unlink((path + "/" + e->d_name).c_str());
      }
      closedir(dir);
    }
    rmdir(path.c_str());
  }
  // The stream is a temporary, closed at the end of the statement, so the text is on disk before
  // the reader opens the file.
  void write(const std::string& name, const std::string& text) const { std::ofstream(path + "/" + name) << text; }
};

// Five templates that give three sheets: R-10, its equivalent R-11 and Round 2. CD is of a kind
// left out, so CD-2 finds no part to copy and is dropped without an error. Round 2 covers the
// other branches: blanks in brand and part, a page size of its own, the plain description
// attribute, no margin and two grids. The XML declaration must be the very first text, hence no
// line break after the opening parenthesis.
const char* kFixture = R"(<?xml version="1.0"?>
<Glabels-templates>
  <Template brand="Testco" part="R-10" size="US-Letter" _description="Rectangles">
    <Meta category="label"/>
    <Label-rectangle id="0" width="2in" height="1in" round="0.1in" x_waste="0" y_waste="0">
      <Markup-margin size="0.125in"/>
      <Layout nx="2" ny="3" x0="0.5in" y0="1in" dx="3in" dy="1.5in"/>
    </Label-rectangle>
  </Template>
  <Template brand="Testco" part="R-11" equiv="R-10" _description="Rectangles, inkjet"/>
  <Template brand="Test Co" part="Round 2" size="Other" width="100mm" height="200mm" description="Circles">
    <Label-round id="0" radius="20mm" waste="0">
      <Layout nx="1" ny="2" x0="30mm" y0="10mm" dx="0" dy="50mm"/>
      <Layout nx="2" ny="1" x0="5mm" y0="150mm" dx="50mm" dy="0"/>
    </Label-round>
  </Template>
  <Template brand="Testco" part="CD" size="A4" _description="CD labels">
    <Label-cd id="0" radius="58.5mm" hole="8.5mm">
      <Layout nx="1" ny="2" x0="46.5mm" y0="14mm" dx="0" dy="152mm"/>
    </Label-cd>
  </Template>
  <Template brand="Testco" part="CD-2" equiv="CD"/>
</Glabels-templates>
)";

// The pointer leads into the vector passed in, so it holds only while that vector is alive and
// unchanged. The null for an unknown name is what the tests assert against before they use the
// sheet.
const Sheet* named(const std::vector<Sheet>& sheets, const std::string& name) {
  for (const Sheet& s : sheets) {
    if (s.name == name) return &s;
  }
  return nullptr;
}

}  // namespace

TEST(Glabels, RectangleRoundAndEquivalentTemplates) {
  TemplateFolder folder;
  folder.write("test.template", kFixture);
  std::vector<Sheet> sheets;
  std::string error;
  ASSERT_TRUE(read_template_folders({folder.path}, sheets, error)) << error;
  ASSERT_EQ(3u, sheets.size());  // the CD labels and their equivalent are left out

  const Sheet* r = named(sheets, "testco-r-10");
  ASSERT_NE(nullptr, r);
  EXPECT_EQ("Rectangles", r->description);
  EXPECT_EQ(LabelShape::Rectangle, r->shape);
  // Lengths are in points, 72 to the inch: 8.5 x 11 in becomes 612 x 792, and the corner of 0.1 in
  // becomes 7.2.
  EXPECT_DOUBLE_EQ(612, r->page_width);
  EXPECT_DOUBLE_EQ(792, r->page_height);
  EXPECT_EQ("na_letter_8.5x11in", r->media);
  EXPECT_DOUBLE_EQ(144, r->label_width);
  EXPECT_DOUBLE_EQ(72, r->label_height);
  EXPECT_DOUBLE_EQ(7.2, r->corner);
  EXPECT_DOUBLE_EQ(9, r->margin);
  ASSERT_EQ(1u, r->grids.size());
  EXPECT_EQ(2, r->grids[0].columns);
  EXPECT_EQ(3, r->grids[0].rows);
  EXPECT_DOUBLE_EQ(36, r->grids[0].x0);
  EXPECT_DOUBLE_EQ(72, r->grids[0].y0);
  EXPECT_DOUBLE_EQ(216, r->grids[0].dx);
  EXPECT_DOUBLE_EQ(108, r->grids[0].dy);
  // The unit follows the "US-" at the start of the size; a size of "Other" gives millimetres, as
  // for Round 2 below.
  EXPECT_EQ(SheetUnit::Inch, r->unit);

  // An equivalent is a copy of the R-10 sheet in which the name changes, and the description too
  // when it has one, so the grid must match.
  const Sheet* e = named(sheets, "testco-r-11");
  ASSERT_NE(nullptr, e);
  EXPECT_EQ("Rectangles, inkjet", e->description);
  EXPECT_DOUBLE_EQ(r->grids[0].dx, e->grids[0].dx);

  const Sheet* round = named(sheets, "test-co-round-2");
  ASSERT_NE(nullptr, round);
  EXPECT_EQ(LabelShape::Round, round->shape);
  EXPECT_NEAR(mm(100), round->page_width, 1e-9);
  EXPECT_NEAR(mm(200), round->page_height, 1e-9);
  // The template gives a radius of 20 mm; width and height are both its double.
  EXPECT_NEAR(mm(40), round->label_width, 1e-9);
  EXPECT_NEAR(mm(40), round->label_height, 1e-9);
  EXPECT_DOUBLE_EQ(4.5, round->margin);  // 1/16 inch where the template gives none
  ASSERT_EQ(2u, round->grids.size());
  // The grids add up: 1 x 2 and 2 x 1 make four labels.
  EXPECT_EQ(4, labels_per_sheet(*round));
  EXPECT_NEAR(mm(150), round->grids[1].y0, 1e-9);
  EXPECT_EQ("custom_100x200mm_100x200mm", round->media);
  EXPECT_EQ(SheetUnit::Mm, round->unit);
}

TEST(Glabels, BadFilesSayWhereAndWhy) {
  struct Case {
    const char* text;
    const char* error;  // after "PATH:"
  } cases[] = {
      {"<?xml version=\"1.0\"?>\n<Glabels-templates>\n  <Template brand=\"A\" part=\"1\" size=\"A4\">\n"
       "  </Glabels-templates>\n",
       "4: not well-formed XML: Start-end tags mismatch"},
      {"<Glabels-paper-sizes/>\n", "1: not a glabels template file"},
      {"<Glabels-templates>\n<Template part=\"1\" size=\"A4\"/>\n</Glabels-templates>\n",
       "2: Template without brand or part"},
      {"<Glabels-templates>\n<Template brand=\"A\" part=\"1\" size=\"A4\">\n"
       "<Label-rectangle id=\"0\" width=\"2in\">\n<Layout nx=\"1\" ny=\"1\" x0=\"0\" y0=\"0\"/>\n"
       "</Label-rectangle></Template>\n</Glabels-templates>\n",
       "3: Label-rectangle without height"},
      {"<Glabels-templates>\n<Template brand=\"A\" part=\"1\" size=\"A4\">\n"
       "<Label-rectangle id=\"0\" width=\"2yd\" height=\"1in\">\n<Layout nx=\"1\" ny=\"1\" x0=\"0\" y0=\"0\"/>\n"
       "</Label-rectangle></Template>\n</Glabels-templates>\n",
       "3: width=\"2yd\" is not a length"},
      {"<Glabels-templates>\n<Template brand=\"A\" part=\"1\" size=\"A4\">\n"
       "<Label-round id=\"0\" radius=\"1in\">\n\n<Layout nx=\"two\" ny=\"1\" x0=\"0\" y0=\"0\"/>\n"
       "</Label-round></Template>\n</Glabels-templates>\n",
       "5: Layout nx=\"two\" is not a count"},
      {"<Glabels-templates>\n<Template brand=\"A\" part=\"1\" size=\"A4\">\n"
       "<Label-round id=\"0\" radius=\"1in\"/>\n</Template>\n</Glabels-templates>\n",
       "3: Label-round without Layout"},
  };
  for (const Case& c : cases) {
    TemplateFolder folder;
    // Files are read in name order, so good.xml is read without trouble first and the error must
    // name the second file.
    folder.write("good.xml", kFixture);
    folder.write("mine.template", c.text);
    std::vector<Sheet> sheets;
    std::string error;
    EXPECT_FALSE(read_template_folders({folder.path}, sheets, error)) << c.text;
    EXPECT_EQ(folder.path + "/mine.template:" + c.error, error);
  }
}

TEST(Glabels, MissingFoldersAreSkipped) {
  std::vector<Sheet> sheets;
  std::string error;
  // A folder that cannot be opened yields no file names, so the call succeeds with nothing added.
  EXPECT_TRUE(read_template_folders({"/nonexistent/quorbel-templates"}, sheets, error));
  EXPECT_TRUE(sheets.empty());
}

// The templates glabels-data installs, when it is there: all of them read,
// and the parts named most often are found with their published sizes.
TEST(Glabels, TheSystemTemplates) {
  struct stat st;
  if (stat(kSystemTemplateFolder, &st) != 0) GTEST_SKIP() << "glabels-data is not installed";
  std::vector<Sheet> sheets;
  std::string error;
  ASSERT_TRUE(read_template_folders({kSystemTemplateFolder}, sheets, error)) << error;
  // A floor rather than an exact count, so the installed package may gain or lose templates.
  EXPECT_GT(sheets.size(), 500u);
  const Sheet* s = named(sheets, "avery-8163");
  ASSERT_NE(nullptr, s);
  EXPECT_DOUBLE_EQ(inches(4), s->label_width);
  EXPECT_DOUBLE_EQ(inches(2), s->label_height);
  EXPECT_EQ(10, labels_per_sheet(*s));
  for (const Sheet& sheet : sheets) {
    EXPECT_GT(labels_per_sheet(sheet), 0) << sheet.name;
    EXPECT_GT(sheet.page_width, 0) << sheet.name;
  }
}

// The modules' own fmod (for pugixml) gives what the C library's libm
// gives, to the bit, across magnitudes, signs, subnormals and the special
// cases.
TEST(Glabels, OwnFmodIsTheMathLibrarys) {
  // dlsym on this handle finds libm's fmod, whereas a plain call by name reaches the program's
  // own; without it the function could be compared with itself.
  void* libm = dlopen("libm.so.6", RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(libm, nullptr);
  auto libm_fmod = reinterpret_cast<double (*)(double, double)>(dlsym(libm, "fmod"));
  ASSERT_NE(libm_fmod, nullptr);
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // For -5.5 and 2 the own version starts at step 4, leaves 1.5, cannot take 2 away and puts the
  // sign back: -1.5. The pairs 7, 7 and -0.0, 1 test zero results, and 1, 4.9e-324 the longest way
  // down to the smallest subnormal.
  const double cases[][2] = {
      {5.5, 2},      {-5.5, 2},     {5.5, -2},      {-5.5, -2},     {7, 7},        {-0.0, 1},
      {0.0, -3},     {1e300, 3},    {1e308, 1e-308}, {3, 1e300},    {0.1, 0.01},   {1e-310, 3e-320},
      {1, 4.9e-324}, {123.456, 0.1}, {2.5e15, 0.3},  {inf, 1},      {1, 0},        {1, inf},
      {-2, -inf},    {nan, 1},      {1, nan},       {-inf, -inf},
  };
  for (const auto& c : cases) {
    volatile double x = c[0], y = c[1];  // no folding at compile time
    double own = fmod(x, y);
    double real = libm_fmod(x, y);
    // For a NaN only its being one counts, not its bits.
    if (std::isnan(real)) {
      EXPECT_TRUE(std::isnan(own)) << x << " mod " << y;
    } else {
      // Comparing bytes tells -0.0 from 0.0, which == would take as equal.
      EXPECT_EQ(std::memcmp(&own, &real, sizeof own), 0) << x << " mod " << y << ": " << own << " against " << real;
    }
  }
  // Last, since libm_fmod must not be called once its library is released.
  dlclose(libm);
}
