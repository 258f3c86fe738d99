// The label templates of glabels (the glabels-data package): XML files
// whose Template elements each describe one sheet by brand and part:
//
//   <Template brand="Avery" part="5163" size="US-Letter" _description="Shipping Labels">
//     <Label-rectangle id="0" width="4in" height="2in" round="0.125in">
//       <Markup-margin size="0.125in"/>
//       <Layout nx="2" ny="5" x0="0.1625in" y0="0.5in" dx="4.1875in" dy="2in"/>
//     </Label-rectangle>
//   </Template>
//   <Template brand="Avery" part="8163" equiv="5163"/>
//
// size names a paper of paper-sizes.xml, or is "Other" with width and
// height of its own; Label-round has a radius instead of width and height;
// a template may hold several Layout grids; equiv makes a part the same
// sheet as another part of its brand. Lengths carry a unit (pt, in, mm,
// cm, pc), points without one. Only rectangular and round labels are
// taken; CD and elliptic labels are left out.
#ifndef QUORBEL_SHEETS_GLABELS_H
#define QUORBEL_SHEETS_GLABELS_H

#include <string>
#include <vector>

#include "sheets/sheet.h"

// Reads the template files of each folder in turn: in every folder the
// *.xml files whose root is Glabels-templates and the *.template files
// (glabels' own saved templates), in name order. A folder that does not
// exist is skipped. False, with the file, line and reason in `error`,
// when a file is not well-formed XML or a template lacks what it needs.
bool read_template_folders(const std::vector<std::string>& folders, std::vector<Sheet>& sheets, std::string& error);

#endif  // QUORBEL_SHEETS_GLABELS_H
