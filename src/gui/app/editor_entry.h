#pragma once

class TApplication;

// The program: initialise, create the ellipsoid window, run the message loop,
// then the exit sequence. Returns the process exit code.
int RunEllipsoidEditor(TApplication& application);
