// The signal line: carries a signal from an output of one component to an input of another.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "items/flumo_item.h"
#include "items/flumo_object_tag.h"

class flumo_component;

// A signal line has no properties of its own; its ends are non-owning pointers to components of the
// model (null while the end is unconnected).
class flumo_sig_line : public flumo_item {
public:
    static const std::string _object_name; // "FlumoSignalLine Object"

    // Class name and name prefix "Signal", kind signal line, type name "Signal line".
    flumo_sig_line(int key, std::string name);
    // Key -999, name "empty".
    flumo_sig_line();
    flumo_sig_line(const flumo_sig_line& other) = default;
    flumo_sig_line(flumo_sig_line&& other) noexcept = default;
    flumo_sig_line& operator=(const flumo_sig_line& other) = default;
    flumo_sig_line& operator=(flumo_sig_line&& other) noexcept = default;
    ~flumo_sig_line() override;

    flumo_component* get_input_component() const { return input_component; }
    flumo_component* get_output_component() const { return output_component; }
    int get_input_connection_point() const { return input_connection_point; }
    int get_output_connection_point() const { return output_connection_point; }
    std::string get_signal_line_type() const { return signal_line_type; }
    void set_signal_line_type(std::string value)
    {
        signal_line_type = std::move(value);
        note_change();
    }
    std::vector<int> get_con_points() const { return con_points; }
    void set_con_point(std::vector<int> value)
    {
        con_points = std::move(value);
        note_change();
    }

    // Record one end of the line after checking the signal types; a refusal changes nothing.
    void connect_input(flumo_component& component, int point);
    void connect_output(flumo_component& component, int point);

    virtual std::uint64_t flm_get_hash() const { return flumo_object_tag("FlumoSignalLine Object"); }

private:
    std::vector<int> con_points;                // channel indices as stored with the line in the case file
    std::string signal_line_type;               // signal type; "sensor" for a line from a measured point
    flumo_component* input_component = nullptr; // component at whose input the line ends; non-owning
    flumo_component* output_component = nullptr; // component whose output feeds the line; non-owning
    int input_connection_point = 0;             // input channel, or control connection point
    int output_connection_point = 0;            // output channel, or hydraulic connection point
};
