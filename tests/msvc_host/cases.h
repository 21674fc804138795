// The cases, one per CTest: each reports a line per failed check through Check/Fail.
#pragma once

#include "host_session.h"

namespace msvc_host {

void RegistrationCase(Session& s);
void CreationCase(Session& s);
void ErrorsCase(Session& s);
void WritableCase(Session& s);
void ColoursCase(Session& s);
void FramesCase(Session& s);
void PassThroughCase(Session& s);
void LifetimeCase(Session& s);
// Frames per second, for bench/host_fps.sh (not a CTest).
void TimingCase(Session& s);

}  // namespace msvc_host
