"""Everything of a model that its case file holds, as far as the module shows it, read into one flat map,
and the differences between two such maps: the walk compares a model with its case reopened in a second
model through these."""
import pyflumo

# The case-wide values the module reaches by name only: the global variables (the six columns of the
# temperature table are one property) and the modes and options.
GLOBAL_NAMES = (
    "Gravitational acceleration", "Atmospheric pressure", "Ambient temperature", "Time step", "Simulation time",
    "Start time", "Output increment", "Refresh interval", "Chart time span", "Accuracy H rel", "Accuracy Q rel",
    "Accuracy H abs", "Accuracy Q abs", "Test level", "N itermax", "Rheology type", "Salt conversion", "Density",
    "Bulk modulus", "Vapour pressure", "Kinematic viscosity", "Visc. Coeff K in H-B model",
    "Exponent n in H-B model", "Yield stress (tau_y)", "Init temp zero flow", "Specific Gas constant",
    "Gas compressibility", "Gas ratio sp heat (Cp/Cv)", "Convergence criterion", "Iteration min",
    "Iteration max", "Parameter 1", "Parameter 2", "Parameter 3", "Debug flag", "Restart interval",
    "Pressure reference time series", "Pressure reference maximum", "Pressure reference minimum",
    "Temp.dep. properties", "Fluid name")
MODE_NAMES = (
    "Engineering mode", "System characteristic", "Transient mode", "Cavitation", "Control", "Pump energy",
    "Distance axis", "Sequence number", "Model name", "Material name", "Reference id",
    "Name prefix in Chart legends", "Upper limits in pipe", "Lower limits in pipe",
    "Node name in diagram when editing", "Component name in diagram when editing",
    "Connect point output in pipe", "Show flow direction in pipe symbol")

# The errors by which the module refuses a call; any other exception is a fault of the caller (the walk).
REFUSALS = (ValueError, RuntimeError, IndexError)

# Choice lists are read up to this many entries: the longest of the sample types is far shorter.
MOST_CHOICES = 12


def answer(call, *arguments):
    """What a getter answers: its value, or the refusal it raises, so that two models that refuse alike
    compare equal."""
    try:
        return plain(call(*arguments))
    except REFUSALS as error:
        return f"!{type(error).__name__}: {error}"


def plain(value):
    """A value in a form that compares exactly: floats by their shortest exact text (NaN equal to itself,
    -0.0 apart from 0.0), lists as tuples."""
    if isinstance(value, float):
        return repr(value)
    if isinstance(value, (list, tuple)):
        return tuple(plain(entry) for entry in value)
    return value


def item_id(item):
    """An item as the snapshot names it: its key text, which the case file keeps."""
    return None if item is None else item.get_key_as_string()


def read_property(into, place, prop, stored=True):
    """Every field of one property: kind, status and unit, and when the case file holds its value (`stored`)
    the value, choice list and table cells."""
    into[place + ("description",)] = prop.get_description()
    into[place + ("kind",)] = (prop.is_input(), prop.is_output(), prop.has_scalar(), prop.has_table(),
                               prop.has_series(), prop.is_glo_quant())
    into[place + ("status",)] = prop.get_spec_status()
    # The unit factor is left out: the file holds the case's units, and an opened case gives its items their
    # factors only at the next change of units.
    into[place + ("unit",)] = (prop.get_unit_dim(), prop.get_species_number())
    if not stored:
        return
    into[place + ("float",)] = answer(prop.get_scalar_float)
    into[place + ("text",)] = answer(prop.get_scalar_str)
    choices = []
    for position in range(1, MOST_CHOICES + 1):
        choice = prop.get_list_item(position)
        if not choice:
            break
        choices.append(choice)
    into[place + ("choices",)] = tuple(choices)
    if prop.has_table():
        table = prop.get_table()
        descriptions = table.get_descriptions()
        into[place + ("columns",)] = (tuple(descriptions), tuple(table.get_table_types()), table.has_data())
        for description in descriptions:
            column = place + ("column", description)
            into[column + ("key",)] = table.get_key(description)
            into[column + ("floats",)] = answer(table.get_float_column, description)
            into[column + ("texts",)] = answer(table.get_string_column, description)
            into[column + ("has_data",)] = table.has_data(description)


def read_item(into, item):
    """Every stored field of one component, node or signal line, its links by the other items' keys."""
    place = (item.get_key_as_string(),)
    into[place + ("names",)] = (item.get_key(), item.get_name(), item.get_name_prefix(),
                                item.get_complete_name_spec())
    into[place + ("type",)] = (item.get_class_sort_key(), item.get_comp_type(), item.get_type_name(),
                               item.get_class_name())
    into[place + ("keywords",)] = tuple(item.get_keywords())
    into[place + ("comment",)] = item.get_comment()
    into[place + ("material",)] = item.get_material_name()
    if not isinstance(item, pyflumo.FlumoSignalLine):
        # A signal line's is not in the file; of another item's the file holds x and y, the first two values
        # of any longer list it was given (the README says so).
        into[place + ("position",)] = plain(item.get_position()[:2])
    into[place + ("disused",)] = item.is_disused()
    if isinstance(item, pyflumo.FlumoComponent):
        into[place + ("component",)] = (item.get_physcomp_type(), item.get_num_elements(), item.is_pipe(),
                                        item.get_number_of_connnect_points())
        # The list comes in the order of a hash map, which the file does not keep; the node at each point
        # is compared on its own.
        into[place + ("nodes",)] = tuple(sorted(item_id(node) for node in item.get_connected_nodes()))
        for point in range(1, item.get_number_of_connnect_points() + 1):
            into[place + ("node at", point)] = answer(lambda: item_id(item.get_connected_node(point)))
    elif isinstance(item, pyflumo.FlumoNode):
        into[place + ("node",)] = (item.get_core_quants(), item.is_connected())
        into[place + ("components",)] = tuple(sorted(item_id(c) for c in item.get_connected_components()))
    elif isinstance(item, pyflumo.FlumoSignalLine):
        source, target = item.get_input_component(), item.get_output_component()
        into[place + ("line",)] = (item.get_signal_line_type(), item_id(source), item_id(target))
        for end in (source, target):
            if end is not None:
                into[place + ("point at", item_id(end))] = answer(end.get_connect_point, item)
    # Of an item's properties the case file holds the inputs: outputs come from the output file and
    # calculated values from a calculation, which the reopened model makes anew for what it needs.
    for name, prop in item:
        read_property(into, place + ("property", name), prop, prop.is_input())


def items_of(model):
    """Every component, node and signal line of the model."""
    return model.get_all_components() + model.get_all_nodes() + model.get_all_signal_lines()


def snapshot(model):
    """The model as its case file should hold it: a map from a place (a tuple of texts) to its value."""
    into = {}
    dimensions = set()
    for item in items_of(model):
        read_item(into, item)
        dimensions.update(prop.get_unit_dim() for _, prop in item)
    for name in GLOBAL_NAMES + MODE_NAMES:
        prop = model.get_property(name)
        read_property(into, ("case", name), prop)
        dimensions.add(prop.get_unit_dim())
    for dimension in sorted(dimensions - {""}):
        into[("units", dimension)] = answer(model.get_current_dim, dimension)
    into[("case", "species")] = model.get_number_of_species()
    return into


def differences(shown, reopened):
    """The places where two snapshots differ, each as a line 'place: shown -> reopened', in order; an item
    that only one of them holds is one line."""
    lines = []
    only = {place[0] for place in shown} ^ {place[0] for place in reopened}
    for key in sorted(only):
        side = "reopened" if any(place[0] == key for place in reopened) else "shown"
        lines.append(f"{key}: only the {side} model holds it")
    for place in sorted((set(shown) | set(reopened)) - {p for p in set(shown) | set(reopened) if p[0] in only},
                        key=repr):
        before, after = shown.get(place, "<absent>"), reopened.get(place, "<absent>")
        if before != after:
            lines.append(f"{' / '.join(map(str, place))}: {before!r} -> {after!r}")
    return lines
