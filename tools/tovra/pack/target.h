// The platform of the program `pack` puts in front, by the name the closing
// line gives it.
#pragma once

// The platform this build's own program runs on ("linux-x86_64").
const char* host_target();
