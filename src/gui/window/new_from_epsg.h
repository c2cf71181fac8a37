#pragma once

class TfrmSetEllipsoid;

// Ctrl+Shift+N: loads PROJ (the first time), shows "New Ellipsoid from
// EPSG" over every row's code and name, and for the ellipsoid taken starts a
// New entry as New... does (the pending one when there is one) and fills its
// four boxes as typed text: the name, the code, and a and 1/f in the
// shortest texts Apply reads back to PROJ's doubles. Nothing while the
// record set is closed; a message without PROJ or its database. Writes nothing: Apply does.
void NewFromEpsg(TfrmSetEllipsoid& form);
