// One simulator message attached to a network item.
#pragma once

#include <string>

struct flumo_message {
    std::string text;  // the message as the simulator wrote it
    char type = ' ';   // the simulator's type letter, kept as given
    float time = 0.0f; // simulation time at which the message was raised
};
