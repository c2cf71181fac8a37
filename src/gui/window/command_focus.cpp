// Where the keyboard focus goes after the record commands.
#include "gui/window/frm_set_ellipsoid.h"

// New disables itself; Qt would pass the focus on to Delete..., where a
// second Space would open the delete confirmation with OK as its default.
// The new entry is typed into the boxes, starting with the name.
void TfrmSetEllipsoid::FocusAfterNew() {
  dbcboEllipsoidName->setFocus();
}

// A successful Apply disables itself; Qt would pass the focus on to the
// semi-major axis box, selecting all its text for the next key to replace.
// New is always enabled after a successful Apply (an update leaves it as it
// was, on; an insert turns it on) and writes nothing: the next entry starts
// there.
void TfrmSetEllipsoid::FocusAfterApply() {
  cmdNew->setFocus();
}
