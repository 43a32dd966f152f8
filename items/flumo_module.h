// The package module an item belongs to, from the first letter of its default mask or its core quantities.
#pragma once

// Values 0 to 5 name a module directly. Values 6 to 9 come only from mask letters that do not name a
// module themselves; for those the module follows from the item's first core quantity.
enum class flumo_module : int {
    core_qh = 0,   // core quantities "QH"; also every mask letter not listed below
    core_wpt = 1,  // mask letter 'H', core quantities "WpT"
    core_pvrt = 2, // mask letter 'G', core quantities "PvrT"
    core_qhc = 3,  // mask letter 'M', core quantities "QHc"
    core_wpz = 4,  // mask letter 'Z', core quantities "Wpz"
    control = 5,   // mask letter 'C'; an item without core quantities
    mask_o = 6,    // mask letter 'O'
    mask_s = 7,    // mask letter 'S'
    mask_p = 8,    // mask letter 'P'
    mask_x = 9,    // mask letter 'X' (obsolete type)
};
