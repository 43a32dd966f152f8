// The kind of a network item: physical component, control component, node or signal line.
#pragma once

// The numbers are stored in case files and handed to Python, so they never change.
enum class flumo_type : int {
    physical = 0,     // hydraulic component (pipe, pump, valve, ...)
    control = 1,      // signal-processing component (sensor, controller, ...)
    node = 2,         // junction of hydraulic connection points
    signal_line = 3,  // signal link between two components
};
