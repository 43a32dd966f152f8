// Construction of signal lines and the line's side of its connections, with the signal-type checks.
#include "items/flumo_sig_line.h"

#include <stdexcept>
#include <utility>

#include "items/flumo_component.h"
#include "items/flumo_object_tag.h"
#include "items/internal/connection_messages.h"

namespace msg = flumo_connection_messages;

// Used as the name that identifies signal-line objects; flm_get_hash in the header builds its tag
// from the same text.
const std::string flumo_sig_line::_object_name = "FlumoSignalLine Object";

namespace {
constexpr const char* signal_text = "Signal";
constexpr const char* signal_line_type_name = "Signal line";
// The one signal type that may start at a hydraulic connection point.
constexpr const char* sensor_signal = "sensor";
// A control input type that accepts every signal type.
constexpr const char* any_signal = "both";
} // namespace

// The text "Signal" is passed three times, followed by the signal-line kind and the type name.
flumo_sig_line::flumo_sig_line(int key, std::string name)
    : flumo_item(key, signal_text, signal_text, signal_text, std::move(name), flumo_type::signal_line,
                 signal_line_type_name)
{
}

flumo_sig_line::flumo_sig_line() : flumo_sig_line(flumo_no_key, "empty") {}

flumo_sig_line::~flumo_sig_line() = default;

// The checks run before anything is stored, so a refused connection keeps the previous input end.
// At a control, the line's type must equal the input channel type of that point. Any other
// component must accept the type, or accept "both", and the point must be the one just past its
// hydraulic points. For example, a component with two connection points accepts only point 3.
void flumo_sig_line::connect_input(flumo_component& component, int point)
{
    if (component.get_item_type() == flumo_type::control) {
        const std::string channel_type = component.get_input_channel_type(point);
        if (signal_line_type != channel_type)
            throw std::invalid_argument(msg::cannot_connect_type(signal_line_type, channel_type));
    } else {
        const std::string accepted = component.get_ctrl_input_type();
        if (signal_line_type != accepted && accepted != any_signal)
            throw std::invalid_argument(msg::cannot_connect_type(signal_line_type, accepted));
        if (point != component.get_number_of_connnect_points() + 1)
            throw std::invalid_argument(msg::only_control_point);
    }
    input_component = &component;
    input_connection_point = point;
}

// At a control, the line's type must equal the output channel type of that point. At any other
// component only a sensor line may start, and the point number is not checked.
void flumo_sig_line::connect_output(flumo_component& component, int point)
{
    if (component.get_item_type() == flumo_type::control) {
        const std::string channel_type = component.get_output_channel_type(point);
        if (signal_line_type != channel_type)
            throw std::invalid_argument(msg::cannot_connect_type(signal_line_type, channel_type));
    } else if (signal_line_type != sensor_signal) {
        throw std::invalid_argument(msg::only_sensor_at_hydraulic_point(component.shown_name(), point));
    }
    output_component = &component;
    output_connection_point = point;
}
