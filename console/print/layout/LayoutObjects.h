// The layout object a stored type code or an editor tool names. Pages and the template document
// make every object they read or create through here, so that each kind of object is known in
// one place: text (type 0, tool 3), line (type 3, tool 2), table (1, tool 4), picture (2, tool 5),
// lap chart (6, tool 10) and starting grid (9, tool 9).
//
// Threads: the user-interface thread.
#pragma once

#include <memory>
#include <string>

#include "platform/Types.h"

class CDrawObject;
class CDrawObjectServices;
class CRMComm;

// A new object of the kind, its picture folder set for a picture; none for a code that names no
// kind that is built.
std::unique_ptr<CDrawObject> CreateLayoutObject(int type, CRMComm* context, CDrawObjectServices* window,
                                                int section, const std::string& pictureFolder);
// The type code an editor tool makes; -1 for a tool that makes no object.
int LayoutTypeOfTool(int tool);
// What a kind does when an editor tool has just made it on a page, with the page's first and
// third connection defaults (a table or lap chart takes its data source from them).
void InitializeNewObject(CDrawObject& object, DWORD firstDefault, DWORD thirdDefault);
// What a kind does once its record has been read (a table fills its column chooser).
void FinishReadObject(CDrawObject& object);
// What a kind does once the document holds it with all the objects read with it (a table asks
// the window for its stored continuation copies).
void PlaceReadObject(CDrawObject& object);
