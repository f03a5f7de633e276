// What a notification tells of a list: everything changed (no element), an element added,
// changed or removed. The data model's notification families and the client views share it.
#pragma once

// The numbers are those of the view messages' rows codes (ViewWire.h, ViewMessage::RowsCode and
// RowsKind); besides those, only the result manager's relay of list changes to its clients
// (add, modify, remove as three consecutive message codes) turns a kind into a number.
enum class ENotifyKind { All = 0, Add = 1, Modify = 2, Remove = 3 };
