"""A seeded random walk through every editing path of the module: values, tables, texts, keywords, flags,
positions, adding, copying, connecting, deleting, renaming, retyping, splitting and merging, case-wide
values, modes, units and templates, with saves, reloads and reopens at random points. After each save the
case is opened in a second model, which must equal the first in everything the case file holds.

A few seeds run in every test run, bounded by steps, some of them with a mix of steps that favours reloads
and choices. FLUMO_WALK="<seeds>x<steps>" (seeds a count, or a range first-last) runs a longer walk instead
and prints its counts, with the mix that FLUMO_WALK_MIX names (one of MIXES; "usual" without it);
FLUMO_WALK_ALL=1 takes the steps of KNOWN_FAULTS in too, and FLUMO_WALK_REPORT=<file> writes every difference
with the steps before it. FLUMO_WALK_PART="<k>/<n>" walks only every n-th walk from the k-th (counting from
0), so that ctest runs the walks in n entries side by side."""
import os
import random
import shutil

import pytest

import pyflumo
from case_snapshot import GLOBAL_NAMES, MODE_NAMES, REFUSALS, differences, items_of, read_item, read_property, \
    snapshot

# Steps that meet a fault not yet mended, each with its fault; the walk leaves them out. Remove an entry as
# soon as its fault is fixed (FLUMO_WALK_ALL=1 takes them all in, to see which still meet theirs).
KNOWN_FAULTS = {
    "set comment with edge blanks": "found by the walk: the trailing blanks of a comment are lost on the way to the "
                                    "file",
    "set table texts with edge blanks": "found by the walk: the trailing blanks of a table text are lost on the way "
                                        "to the file",
}

# The walks of every test run, as (seed, mix), of CI_STEPS steps each; each is an entry of ctest of its own
# (tests/python/CMakeLists.txt makes as many), so that they run side by side. The seeds of the reload mix,
# starting from both fixtures, met a reading of the input that kept choices the case holds no value for,
# before that was mended.
CI_WALKS = [(seed, "usual") for seed in range(4)] + [(seed, "reloads") for seed in (2, 4, 13)]
CI_STEPS = 150

INTEGER_GLOBALS = ("Output increment", "Refresh interval", "Test level", "N itermax", "Iteration min",
                   "Iteration max", "Debug flag", "Restart interval")
# The case-wide values that the pipe calculation reads, which a save makes with every pipe.
CALCULATION_INPUTS = ("Density", "Gravitational acceleration", "Time step", "Bulk modulus", "Transient mode")
CHOICE_GLOBALS = ("Rheology type", "Salt conversion", "Pressure reference time series", "Pressure reference maximum",
                  "Pressure reference minimum")
NAME_CHARACTERS = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_-."
TEXT_CHARACTERS = NAME_CHARACTERS + " ,;:()/+*#'"
KEYWORDS = ("main", "north side", "loop", "k1", "k2", "spare", "zone 3")


class Walk:
    """One seeded walk: the model it edits, its generator and its counts."""

    def __init__(self, seed, folder, installation, skipped, mix="usual"):
        self.rng = random.Random(seed)
        self.folder = folder
        self.installation = installation
        self.profiles = False  # whether the table steps work on pipe profiles
        self.on_pipes = False  # whether the value steps work on pipes
        self.other_lengths = False  # whether they may give a column another length than the others
        self.held = []         # (owner, table): tables kept in hand across steps, as a script may
        self.steps = [step for step in weighted(mix) if step[0] not in skipped]
        self.counts = {"steps": 0, "refused": 0, "saves": 0, "reopens": 0, "compared": 0, "differences": 0}
        self.log = []         # what was done since the last comparison
        self.findings = []    # (what, lines, log) of every comparison or refusal that found a difference
        self.by_step = {}     # step name -> [done, refused], for the long run's report
        self.cases = 0
        self.path = self.next_path()
        self.donors = {}      # fixture name -> a model of it that copies come from
        for name in ("every_type", "pipeline"):
            path = str(folder / f"donor_{name}.hxi")
            shutil.copyfile(os.environ["FLUMO_FIXTURE_CASES_DIR"] + name + ".hxi", path)
            self.donors[name] = pyflumo.FlumoModel(path, installation)
        self.stuck = False    # whether a save made a case that does not open, which ends the walk
        starts = [name for name in ("every_type", "pipeline", "new") if f"start {name}" not in skipped]
        start = self.rng.choice(starts)
        if start == "new":
            self.model = pyflumo.create_new_flumo_case(self.path, installation)
        else:
            shutil.copyfile(os.environ["FLUMO_FIXTURE_CASES_DIR"] + start + ".hxi", self.path)
            self.model = pyflumo.FlumoModel(self.path, installation)
        self.log.append(f"start from {start}")

    def next_path(self):
        self.cases += 1
        return str(self.folder / f"case{self.cases}.hxi")

    def close(self):
        self.model.close()
        for donor in self.donors.values():
            donor.close()

    # Choices, each over a list in a fixed order so that a seed always walks the same way.
    def pick(self, choices):
        return self.rng.choice(choices) if choices else None

    def items(self, kind=None):
        found = {pyflumo.FlumoComponent: self.model.get_all_components, pyflumo.FlumoNode: self.model.get_all_nodes,
                 pyflumo.FlumoSignalLine: self.model.get_all_signal_lines, None: lambda: items_of(self.model)}[kind]()
        return sorted(found, key=lambda item: item.get_key_as_string())

    def components(self, physical=None):
        return [c for c in self.items(pyflumo.FlumoComponent)
                if physical is None or (c.get_key_as_string()[0] == "H") == physical]

    def pipes(self):
        return [c for c in self.components(True) if c.is_pipe()]

    def inputs(self, item, wanted):
        """The item's input properties that `wanted` accepts, by name (none without an item)."""
        if item is None:
            return []
        return [prop for _, prop in sorted(item, key=lambda entry: entry[0]) if prop.is_input() and wanted(prop)]

    def number(self):
        """A value to set: mostly plain ones, now and then one that a 32-bit float or the file may not hold
        as given."""
        kind = self.rng.random()
        if kind < 0.4:
            return float(self.rng.randint(-5, 200))
        if kind < 0.85:
            return round(self.rng.uniform(-1000.0, 1000.0), self.rng.randint(0, 6))
        return self.pick([0.0, -0.0, -999.0, 1e-30, 3.0e38, -1.5e7, 0.1, 2.0 ** 24 + 1, 1e40, float("nan"),
                          float("inf")])

    def text(self, longest, characters=TEXT_CHARACTERS):
        """A text of up to `longest` characters, with blanks inside only: the steps that try blanks at
        the ends are steps of their own."""
        length = self.rng.randint(0, longest)
        text = "".join(self.pick(characters) for _ in range(length))
        return text if text.strip(" ") == text else "x" + text[1:-1] + "x"

    def name(self):
        """A name for an item: mostly fresh, now and then one in use, too long or odd."""
        kind = self.rng.random()
        if kind < 0.75:
            return self.text(12, NAME_CHARACTERS) or "n"
        if kind < 0.85:
            taken = [item.get_name() for item in self.items()]
            return self.pick(taken) or "n"
        return self.pick(["", "a b", "x" * 128, "y" * 129, "ünïcode", "q\"uote"])

    def position(self):
        return [round(self.rng.uniform(-2000.0, 2000.0), self.rng.randint(0, 3)) for _ in range(2)]

    def note(self, text):
        self.log.append(text)
        return text

    # Comparing the model with what its case file holds.
    def compare(self, what):
        """Opens the case in a second model and compares; a model that differs is replaced by the second,
        so that each difference is found once."""
        self.counts["compared"] += 1
        shown = snapshot(self.model)
        try:
            second = pyflumo.FlumoModel(self.path, self.installation)
        except REFUSALS as error:
            self.find(f"the case after {what} does not open", [f"{type(error).__name__}: {error}"])
            self.stuck = True
            return
        found = differences(shown, snapshot(second))
        if found:
            self.find(what, found)
            self.model.close()
            self.model = second
        else:
            second.close()
        self.log.clear()

    def find(self, what, lines):
        self.counts["differences"] += len(lines)
        self.findings.append((what, lines, list(self.log)))

    def run(self, steps):
        """Walks the steps, then saves once more, so that the walk ends with a comparison."""
        for number in range(steps + 1):
            if self.stuck:
                return
            name, _, action, scope = self.pick(self.steps) if number < steps else FINAL_SAVE
            self.counts["steps"] += 1
            tally = self.by_step.setdefault(name, [0, 0])
            before = None if scope is None else scope(self)
            self.saved = None
            try:
                self.note(f"{name}: {action(self)}")
                tally[0] += 1
            except REFUSALS as error:
                self.counts["refused"] += 1
                tally[1] += 1
                self.note(f"{name}: refused, {type(error).__name__}: {error}")
                if before is not None:
                    changed = differences(before, scope(self, again=True))
                    if changed:
                        self.find(f"refused {name} changed the model", changed)
            if self.saved:
                self.compare(self.saved)


# The steps. Each takes the walk, does one edit and says what it did; an edit the module refuses raises.
# A step's scope, where it has one, reads what a refused edit must leave as it was.

def whole_model(walk, again=False):
    return snapshot(walk.model)


def value_item(walk):
    """The item for a value step: a pipe for the step on pipes, whose values a save's calculation reads, any
    other item else."""
    return walk.pick([item for item in walk.items() if is_pipe(item) == walk.on_pipes])


def value_step(edit, on_pipes=False):
    def step(walk):
        walk.on_pipes = on_pipes
        return edit(walk)
    return step


def edit_pipe(walk):
    return walk.pick([set_number, set_number, set_choice, set_text_on_number])(walk)


def set_number_of(walk, owner, prop):
    """Sets a number to the property of the owner, when there is one."""
    if prop is None:
        return f"{owner} has no such property"
    value = walk.number()
    prop.set_scalar(value)
    return f"{owner} {prop.get_description()!r} = {value!r}"


def set_number(walk):
    item = value_item(walk)
    return set_number_of(walk, item, walk.pick(walk.inputs(item, lambda p: p.has_scalar() and not p.get_list_item(1))))


def set_choice(walk):
    item = value_item(walk)
    prop = walk.pick(walk.inputs(item, lambda p: p.has_scalar() and p.get_list_item(1)))
    if prop is None:
        return f"{item} has no choice"
    if walk.rng.random() < 0.6:
        choices = [prop.get_list_item(i) for i in range(1, 13) if prop.get_list_item(i)]
        value = walk.pick(choices + ["not a choice"])
    else:
        value = walk.pick([0.0, 1.0, 2.0, 3.0, 1.5, 9.0, -1.0])
    prop.set_scalar(value)
    return f"{item} {prop.get_description()!r} = {value!r}"


def set_choice_without_value(walk):
    """Sets a choice of any item that holds no value: one the case holds none for shows its type's position
    all the same, which a reading of the case must take back to."""
    candidates = [(item, prop) for item in walk.items() for prop in walk.inputs(
        item, lambda p: p.has_scalar() and p.get_list_item(1) and not p.get_spec_status())]
    if not candidates:
        return "no choice without a value"
    item, prop = walk.pick(candidates)
    choices = [prop.get_list_item(i) for i in range(1, 13) if prop.get_list_item(i)]
    value = walk.pick(choices + [0.0, 2.0, float(len(choices))])
    prop.set_scalar(value)
    return f"{item} {prop.get_description()!r} = {value!r}"


def set_text_on_number(walk):
    item = value_item(walk)
    prop = walk.pick(walk.inputs(item, lambda p: p.has_scalar()))
    if prop is None:
        return f"{item} has no scalar"
    value = walk.pick(["12.5", "-3", "1e3", "abc", "", " 7 "])
    prop.set_scalar(value)
    return f"{item} {prop.get_description()!r} = {value!r}"


def table_of(walk):
    """A table for the table steps, with its owner: a pipe's profile when the step works on profiles, from
    which the pipe calculation takes the length, else another table of an item or the case's temperature
    table."""
    if walk.rng.random() < 0.15 and not walk.profiles:
        prop = walk.model.get_property("Temp.dep. properties")
        return "case", prop
    candidates = [(item, prop) for item in walk.items() for prop in walk.inputs(
        item, lambda p: p.has_table() and (p.get_description() == "Profile") == walk.profiles)]
    return walk.pick(candidates) or (None, None)


def table_step(edit, profiles, other_lengths=False):
    """A table step on profiles or on the other tables, keeping the columns of a table alike in length or
    not."""
    def step(walk):
        walk.profiles, walk.other_lengths = profiles, other_lengths
        return edit(walk)
    return step


def edit_profile(walk):
    return walk.pick([set_column, set_table_data, clear_table])(walk)


def rows(walk, table):
    """A column length for the table: the length of its longest column, as the save refuses a table whose
    columns differ in length until they agree again, or any length for a table without values or for the
    step that tries other lengths."""
    lengths = [len(column_of(table, description, kind))
               for description, kind in zip(table.get_descriptions(), table.get_table_types())]
    if any(lengths) and not walk.other_lengths:
        return max(lengths)
    return walk.pick([0, 1, 2, 3, 5, 8, walk.rng.randint(9, 130)])


def column_of(table, description, kind):
    return table.get_string_column(description) if kind == "S" else table.get_float_column(description)


def write_column(table, description, kind, values):
    if kind == "S":
        table.set_string_column(description, values)
    else:
        table.set_float_column(description, values)


def column_values(walk, kind, length, blanks=False):
    if kind == "S":
        texts = [walk.text(walk.pick([0, 4, 8, 12])) for _ in range(length)]
        return [walk.pick([" ", ""]) + text + " " for text in texts] if blanks else texts
    return [walk.number() if walk.rng.random() < 0.2 else round(walk.rng.uniform(0, 100), 2) for _ in range(length)]


def set_column(walk, blanks=False):
    owner, prop = table_of(walk)
    if prop is None:
        return "no table"
    table = prop.get_table()
    columns = [(d, k) for d, k in zip(table.get_descriptions(), table.get_table_types()) if k == "S" or not blanks]
    if not columns:
        return f"{owner} {prop.get_description()!r} has no text column"
    description, kind = walk.pick(columns)
    if walk.rng.random() < 0.1 and not blanks:
        kind = "F" if kind == "S" else "S"  # the wrong kind, which the table refuses
    values = column_values(walk, kind, rows(walk, table), blanks)
    write_column(table, description, kind, values)
    return f"{owner} {prop.get_description()!r} column {description!r} ({kind}) = {values!r}"


def set_column_texts_with_blanks(walk):
    return set_column(walk, blanks=True)


def set_number_on_table(walk):
    return set_number_of(walk, *table_of(walk))


def hold_table(walk):
    """Keeps a table of the model in hand, as a script may, for a later step to write through."""
    owner, prop = table_of(walk)
    if prop is None:
        return "no table"
    walk.held.append((f"{owner} {prop.get_description()!r}", prop.get_table()))
    del walk.held[:-4]
    return f"holds {walk.held[-1][0]}"


def write_held_table(walk):
    """Writes through a table taken in an earlier step, whatever happened to its item since: a table of an
    item that is gone or was reopened is no longer the model's and may take anything."""
    if not walk.held:
        return "holds no table"
    owner, table = walk.pick(walk.held)
    description, kind = walk.pick(list(zip(table.get_descriptions(), table.get_table_types())))
    values = column_values(walk, kind, rows(walk, table))
    write_column(table, description, kind, values)
    return f"{owner} column {description!r} = {values!r}"


def set_number_on_no_input(walk):
    """A number for a calculated value or an output, which no save writes and the next calculation or run
    makes anew."""
    item = walk.pick(walk.items())
    outputs = [] if item is None else [p for _, p in sorted(item, key=lambda entry: entry[0]) if not p.is_input()]
    return set_number_of(walk, item, walk.pick(outputs))


def set_table_data(walk):
    owner, prop = table_of(walk)
    if prop is None:
        return "no table"
    table = prop.get_table()
    kind = walk.pick(["F", "S"])
    count = sum(1 for k in table.get_table_types() if k == kind) + walk.pick([0, 0, 0, -1, 1])
    length = rows(walk, table)
    values = [column_values(walk, kind, length) for _ in range(max(count, 0))]
    if kind == "S":
        table.set_string_data(values)
    else:
        table.set_float_data(values)
    return f"{owner} {prop.get_description()!r} {kind} data = {values!r}"


def clear_table(walk):
    owner, prop = table_of(walk)
    if prop is None:
        return "no table"
    prop.get_table().clear_table()
    return f"{owner} {prop.get_description()!r} cleared"


def item_scope(wanted=lambda item: True):
    """Picks the item of an item step ahead, mostly one that `wanted` accepts, so that its fields can be read
    before the step and again after a refusal."""
    def scope(walk, again=False):
        if not again:
            items = walk.items()
            walk.target = walk.pick([item for item in items if wanted(item)] if walk.rng.random() < 0.9 else [])
            walk.target = walk.target or walk.pick(items)
        into = {}
        if walk.target is not None:
            read_item(into, walk.target)
        return into
    return scope


def item_step(edit):
    """A step on the item that item_scope picked."""
    def step(walk):
        return "no item" if walk.target is None else f"{walk.target} {edit(walk, walk.target)}"
    return step


def comment(walk, item):
    value = walk.text(walk.pick([10, 50, 55]))
    item.set_comment(value)
    return f"comment {value!r}"


def comment_with_blanks(walk, item):
    value = " " + walk.text(20) + " "
    item.set_comment(value)
    return f"comment {value!r}"


def material(walk, item):
    value = walk.text(walk.pick([8, 24, 26]))
    item.set_material_name(value)
    return f"material {value!r}"


def add_keyword(walk, item):
    value = walk.pick(KEYWORDS) if walk.rng.random() < 0.8 else walk.text(10) or "k"
    item.add_keyword(value)
    return f"keyword + {value!r}"


def remove_keyword(walk, item):
    value = walk.pick(item.get_keywords() + ["absent"])
    item.remove_keyword(value)
    return f"keyword - {value!r}"


def add_empty_keyword(walk, item):
    item.add_keyword("")
    return "keyword + ''"


def clear_keywords(walk, item):
    item.clear_keywords()
    return "keywords cleared"


def position(walk, item):
    value = walk.position()
    item.set_position(value)
    return f"position {value!r}"


def odd_position(walk, item):
    value = walk.pick([[], [1.5], [1.5, 2.5, 3.5]])
    item.set_position(value)
    return f"position {value!r}"


def angle(walk, item):
    if not isinstance(item, pyflumo.FlumoComponent):
        return "no angle"
    value = walk.pick([0.0, 90.0, -45.5, 270.0, 720.0])
    item.set_angle(value)
    return f"angle {value!r}"


def disused(walk, item):
    value = walk.rng.random() < 0.5
    item.set_disused(value)
    return f"disused {value}"


def is_pipe(item):
    return isinstance(item, pyflumo.FlumoComponent) and item.is_pipe()


def action_table(walk, item):
    value = walk.rng.random() < 0.5
    item.set_use_action_table(value)
    return f"action table {value}"


def item_modified(value):
    def edit(walk, item):
        item.set_modified(value)
        return f"modified {value}"
    return edit


def model_modified(walk):
    value = walk.rng.random() < 0.5
    walk.model.set_modified(value)
    return f"model modified {value}"


def add_component(physical):
    """A step that adds a physical or a control component, with a name of the walk's or the model's own."""
    def step(walk):
        kinds = walk.model.get_possible_phys_comp_type() if physical else walk.model.get_possible_ctrl_comp_type()
        kind = walk.pick(sorted(kinds))
        if walk.rng.random() < 0.5:
            return f"added {walk.model.add_component(kind, walk.position())}"
        return f"added {walk.model.add_component(kind, walk.position(), walk.name())}"
    return step


def copy_component(physical):
    """A step that copies a physical or a control component of this model or of another."""
    def step(walk):
        source = walk.donors["every_type"] if walk.rng.random() < 0.3 else walk.model
        originals = [c for c in source.get_all_components() if (c.get_key_as_string()[0] == "H") == physical]
        original = walk.pick(sorted(originals, key=lambda c: c.get_key_as_string()))
        if original is None:
            return "nothing to copy"
        return f"copied {original} to {walk.model.add_component(original, walk.position())}"
    return step


def add_node(walk):
    kind = walk.pick(sorted(walk.model.get_possible_node_type()))
    return f"added {walk.model.add_node(kind, walk.position())}"


def point(walk, component):
    """A connection point of the component, its control point or a channel; now and then one it lacks."""
    if walk.rng.random() < 0.1:
        return walk.rng.randint(1, 5)
    return walk.rng.randint(1, max(component.get_number_of_connnect_points(), 0) + 1)


def is_sensor(component):
    return component.get_class_sort_key() == "SENSOR"


def connect_components(sensor):
    """A step that connects two components, or a sensor by a signal line."""
    def step(walk):
        others = [c for c in walk.components() if not is_sensor(c)]
        first = walk.pick([c for c in walk.components() if is_sensor(c)] if sensor else others)
        second = walk.pick(others)
        if first is None or second is None:
            return "nothing to connect"
        if sensor and walk.rng.random() < 0.5:
            first, second = second, first
        return join(walk, first, second)
    return step


def join(walk, first, second):
    points = (point(walk, first), point(walk, second))
    if walk.rng.random() < 0.5:
        joint = walk.model.connect(first, points[0], second, points[1])
    else:
        joint = walk.model.connect(first, points[0], second, points[1], walk.name())
    return f"{first} {points[0]} to {second} {points[1]} through {joint}"


def connect_node(sensor):
    """A step that connects a component, or a sensor, to a node."""
    def step(walk):
        return connect_to_node(walk, [c for c in walk.components() if is_sensor(c) == sensor])
    return step


def connect_to_node(walk, components):
    component, node = walk.pick(components), walk.pick(walk.items(pyflumo.FlumoNode))
    if component is None or node is None:
        return "nothing to connect"
    at = point(walk, component)
    walk.model.connect(component, at, node)
    return f"{component} {at} to {node}"


def disconnect(walk):
    component = walk.pick(walk.components())
    if component is None:
        return "no component"
    point = walk.rng.randint(1, 4)
    if walk.rng.random() < 0.6:
        walk.model.disconnect(component, point)
        return f"{component} {point}"
    side = walk.rng.random() < 0.5
    walk.model.disconnect(component, point, side)
    return f"{component} channel {point} input {side}"


def delete(kind, deleter):
    """A step that deletes a component, node or signal line of the model."""
    def step(walk):
        item = walk.pick(walk.items(kind))
        if item is None:
            return "nothing to delete"
        text = str(item)
        getattr(walk.model, deleter)(item)
        return text
    return step


def rename(walk, blanks=False):
    item = walk.pick(walk.components() + walk.items(pyflumo.FlumoNode))
    if item is None:
        return "nothing to rename"
    name = walk.name()
    if blanks:
        name = " " + name if walk.rng.random() < 0.5 else name + " "
    text = str(item)
    if isinstance(item, pyflumo.FlumoNode):
        walk.model.change_node_name(item, name)
    else:
        walk.model.change_component_name(item, name)
    return f"{text} to {name!r}"


def rename_with_blanks(walk):
    return rename(walk, blanks=True)


def retype(kind, across=False):
    """A step that gives a node, a physical or a control component another type, or a component one of the
    other kind (`across`), which must be refused."""
    def step(walk):
        items = walk.items(pyflumo.FlumoNode) if kind == "node" else walk.components(kind == "physical")
        item = walk.pick(items)
        if item is None:
            return "nothing to retype"
        name = item.get_complete_name_spec()
        if kind == "node":
            new_kind = walk.pick(sorted(walk.model.get_possible_node_type()))
            walk.model.change_node_type(name, new_kind)
            return f"{name} to {new_kind!r}"
        physical = (kind == "physical") != across
        kinds = walk.model.get_possible_phys_comp_type() if physical else walk.model.get_possible_ctrl_comp_type()
        new_kind = walk.pick(sorted(kinds))
        walk.model.change_comp_type(name, new_kind)
        return f"{name} to {new_kind!r}"
    return step


def retype_across(walk):
    return retype(walk.pick(["physical", "control"]), across=True)(walk)


def split_pipe(walk):
    pipe = walk.pick(walk.pipes())
    if pipe is None:
        return "no pipe"
    place = walk.pick([0.0, 1.0, 10.0, round(walk.rng.uniform(0.0, 200.0), 2), -5.0])
    text = str(pipe)
    node = walk.model.split_pipe(pipe, place)
    return f"{text} at {place} by {node}"


def merge_pipes(walk):
    pipes = walk.pipes()
    first = walk.pick(pipes)
    if first is None:
        return "no pipe"
    # Mostly a neighbour, which may merge; now and then any pipe, which must be refused.
    neighbours = sorted({c.get_key_as_string(): c for node in first.get_connected_nodes() if node is not None
                         for c in node.get_connected_components() if c.is_pipe() and c is not first}.items())
    second = walk.pick([c for _, c in neighbours]) if neighbours and walk.rng.random() < 0.8 else walk.pick(pipes)
    option = walk.pick([0, 1])
    text = f"{first} with {second} option {option}"
    walk.model.merge_pipes(first, second, option)
    return text


def merge_nodes(walk):
    nodes = walk.items(pyflumo.FlumoNode)
    first, second = walk.pick(nodes), walk.pick(nodes)
    if first is None:
        return "no node"
    text = f"{first} with {second}"
    walk.model.merge_nodes(first, second)
    return text


def copy_all(walk):
    """Copies a whole case in, mostly one whose types are all current; one with obsolete types is refused."""
    donor = walk.pick(["pipeline"] * 9 + ["every_type"])
    offset = (walk.pick([0.0, 500.0]), walk.pick([0.0, -250.0]))
    walk.model.copy_all_from_model(walk.donors[donor], *offset)
    return f"{donor} at offset {offset}"


def recalculate(walk):
    walk.model.re_calculate_hcs()
    return "recalculated"


def set_global(walk, value_of):
    name, prop = walk.target
    value = value_of(walk, name)
    prop.set_scalar(value)
    return f"{name!r} = {value!r}"


def global_value(walk, name):
    """A value for a case-wide property that its kind takes."""
    prop = walk.model.get_property(name)
    choices = [prop.get_list_item(i) for i in range(1, 13) if prop.get_list_item(i)]
    if choices:
        return walk.pick(choices) if walk.rng.random() < 0.7 else float(walk.rng.randint(1, len(choices)))
    if name == "Fluid name" or walk.rng.random() < 0.05:
        return "t" + walk.text(walk.pick([7, 15, 17]))  # never a number, which a mode would take
    if name in MODE_NAMES:
        return walk.pick([0.0, 1.0])
    if name in INTEGER_GLOBALS:
        return float(walk.rng.randint(-2, 500))
    return walk.number()


def case_scope(names):
    """Picks one of the case-wide properties of those names ahead, so that it can be read before the step."""
    def scope(walk, again=False):
        if not again:
            name = walk.pick(names)
            walk.target = name, walk.model.get_property(name)
        into = {}
        read_property(into, (), walk.target[1])
        return into
    return scope


def set_global_value(walk):
    return set_global(walk, global_value)


def set_integer_fraction(walk):
    return set_global(walk, lambda walk, name: walk.pick([0.5, 45.75, 2.25, -0.5]))


def set_choice_off_the_list(walk):
    return set_global(walk, lambda walk, name: walk.pick([0.0, -0.0, 1.5, 2.75]))


def set_mode_not_a_bit(walk):
    return set_global(walk, lambda walk, name: walk.pick([0.5, 2.0, -1.0]))


def transient_mode(walk):
    walk.model.switch_to_transient_mode()
    return "transient mode"


def unit_si(walk):
    walk.model.switch_to_unit_SI()
    return "SI units"


def template(names):
    """A step that writes a template file of some of the case-wide values of those names, now and then with
    the temperature table or a value its property refuses, and applies it."""
    return lambda walk: apply_template(walk, names)


def apply_template(walk, names):
    lines = []
    for name in sorted(walk.rng.sample(names, walk.rng.randint(1, min(6, len(names))))):
        if name == "Temp.dep. properties":
            table = walk.model.get_property(name).get_table()
            rows = walk.rng.randint(0, 6)
            lines.append(f"{name}:TABLE")
            lines.append("\t".join(table.get_descriptions()))
            for row in range(rows):
                lines.append("\t".join(f"{row * 10 + column}.5" for column in range(len(table.get_descriptions()))))
            lines.append("END_TABLE")
        else:
            value = global_value(walk, name)
            lines.append(f"{name}\t{value if isinstance(value, str) else f'{value:g}'}")
    path = walk.folder / "template.ptf"
    path.write_text("\n".join(lines) + "\n")
    walk.model.add_data_from_template_file(str(path))
    return f"template {lines!r}"


def save(walk):
    walk.model.save_model_input()
    walk.counts["saves"] += 1
    walk.saved = "save"
    return "saved"


def upgrade(walk):
    walk.model.upgrade_model()
    walk.counts["saves"] += 1
    walk.saved = "upgrade"
    return "upgraded"


def reload(walk):
    walk.model.reload_input()
    return "reloaded"


def reopen(walk):
    """Closes the model, unsaved edits and all, and opens its case again, now and then through the same
    object."""
    walk.counts["reopens"] += 1
    if walk.rng.random() < 0.5:
        walk.model.initialize(walk.path, False)
        return "initialized again"
    walk.model.close()
    walk.model = pyflumo.FlumoModel(walk.path, walk.installation)
    return "reopened"


def new_case(walk):
    walk.path = walk.next_path()
    walk.model.new_flumo_case(walk.path)
    return f"new case {os.path.basename(walk.path)}"


# (name, weight, step, scope): the scope reads what a refusal must leave unchanged (None: not checked).
STEPS = [
    ("set number", 12, value_step(set_number), whole_model),
    ("set choice", 5, value_step(set_choice), whole_model),
    # Only in the mixes that weigh it: the usual walks keep the steps they always took.
    ("set a choice without a value", 0, set_choice_without_value, whole_model),
    ("set text on a scalar", 2, value_step(set_text_on_number), whole_model),
    ("edit a pipe's values", 4, value_step(edit_pipe, True), whole_model),
    ("set table column", 6, table_step(set_column, False), whole_model),
    ("set table data", 3, table_step(set_table_data, False), whole_model),
    ("clear table", 1, table_step(clear_table, False), whole_model),
    ("set table column of another length", 1, table_step(set_column, False, True), whole_model),
    ("set table texts with edge blanks", 1, table_step(set_column_texts_with_blanks, False), whole_model),
    ("set a number on a table", 1, table_step(set_number_on_table, False), whole_model),
    ("edit a pipe profile", 3, table_step(edit_profile, True), whole_model),
    ("hold a table", 1, table_step(hold_table, False), None),
    ("hold a pipe profile", 1, table_step(hold_table, True), None),
    ("write through a held table", 2, write_held_table, None),
    ("set a number on what is no input", 1, set_number_on_no_input, whole_model),
    ("set comment", 3, item_step(comment), item_scope()),
    ("set comment with edge blanks", 1, item_step(comment_with_blanks), item_scope()),
    ("set material name", 2, item_step(material), item_scope(is_pipe)),
    ("add keyword", 3, item_step(add_keyword), item_scope()),
    ("remove keyword", 2, item_step(remove_keyword), item_scope(lambda item: item.get_keywords())),
    ("add an empty keyword", 1, item_step(add_empty_keyword), item_scope()),
    ("clear keywords", 1, item_step(clear_keywords), item_scope()),
    ("set position", 3, item_step(position), item_scope()),
    ("set position of other than two values", 1, item_step(odd_position), item_scope()),
    ("set angle", 1, item_step(angle), item_scope()),
    ("set disused", 2, item_step(disused), item_scope(lambda item: not is_pipe(item))),
    ("switch a pipe on or off", 1, item_step(disused), item_scope(is_pipe)),
    ("set action table in use", 1, item_step(action_table),
     item_scope(lambda item: item.contains_property("Action table"))),
    ("mark item modified", 1, item_step(item_modified(True)), item_scope()),
    ("mark item unmodified", 1, item_step(item_modified(False)), item_scope()),
    ("set model modified", 1, model_modified, None),
    ("add physical component", 3, add_component(True), whole_model),
    ("add control component", 1, add_component(False), whole_model),
    ("copy physical component", 2, copy_component(True), whole_model),
    ("copy control component", 1, copy_component(False), whole_model),
    ("add node", 2, add_node, whole_model),
    ("connect components", 4, connect_components(False), whole_model),
    ("connect a sensor by a signal line", 1, connect_components(True), whole_model),
    ("connect to node", 2, connect_node(False), whole_model),
    ("connect a sensor to a node", 1, connect_node(True), whole_model),
    ("disconnect", 2, disconnect, whole_model),
    ("delete component", 1, delete(pyflumo.FlumoComponent, "delete_component"), whole_model),
    ("delete node", 1, delete(pyflumo.FlumoNode, "delete_node"), whole_model),
    ("delete signal line", 1, delete(pyflumo.FlumoSignalLine, "delete_sig_line"), whole_model),
    ("rename", 3, rename, whole_model),
    ("rename with edge blanks", 1, rename_with_blanks, whole_model),
    ("retype physical component", 2, retype("physical"), whole_model),
    ("retype control component", 1, retype("control"), whole_model),
    ("retype node", 1, retype("node"), whole_model),
    ("retype into the other kind", 1, retype_across, whole_model),
    ("split pipe", 2, split_pipe, whole_model),
    ("merge pipes", 2, merge_pipes, whole_model),
    ("merge nodes", 1, merge_nodes, whole_model),
    ("copy all from a model", 1, copy_all, None),
    ("recalculate", 1, recalculate, None),
    ("set case value", 5, set_global_value, case_scope(tuple(
        name for name in GLOBAL_NAMES + MODE_NAMES if name not in CALCULATION_INPUTS + ("Temp.dep. properties",)))),
    ("set a case value the pipe calculation reads", 1, set_global_value, case_scope(CALCULATION_INPUTS)),
    ("set fraction on an integer", 1, set_integer_fraction, case_scope(INTEGER_GLOBALS)),
    ("set mode to other than 0 or 1", 1, set_mode_not_a_bit, case_scope(MODE_NAMES)),
    ("set case choice to 0 or a fraction", 1, set_choice_off_the_list, case_scope(CHOICE_GLOBALS)),
    ("switch to transient mode", 1, transient_mode, None),
    ("switch to SI units", 1, unit_si, None),
    ("apply template", 2, template(tuple(n for n in GLOBAL_NAMES + MODE_NAMES if n not in CALCULATION_INPUTS)), None),
    ("apply template naming what the pipe calculation reads", 1, template(GLOBAL_NAMES + MODE_NAMES), None),
    ("save", 6, save, None),
    ("upgrade", 1, upgrade, None),
    ("reload input", 2, reload, None),
    ("reopen", 1, reopen, None),
    ("new case", 1, new_case, None),
]
FINAL_SAVE = ("save", 1, save, None)

# The weights that a mix gives some steps in place of those of STEPS. Reading the input again must leave
# every value as an opening of the case shows it: "reloads" walks it often, between choices set, items
# connected and saves.
MIXES = {
    "usual": {},
    "reloads": {"reload input": 20, "set choice": 10, "set a choice without a value": 10,
                "edit a pipe's values": 8, "save": 8, "upgrade": 2, "connect a sensor to a node": 4,
                "connect a sensor by a signal line": 4, "add control component": 3},
}


def weighted(mix):
    """The steps, each as often as its weight in the mix: the walk picks among them evenly."""
    weights = MIXES[mix]
    return [(name, weight, action, scope) for (name, weight, action, scope) in STEPS
            for _ in range(weights.get(name, weight))]


def plan():
    """The walks, as (seed, mix), and the steps of each: a few in every test run, or those FLUMO_WALK asks
    for; of the walks only this ctest entry's share when FLUMO_WALK_PART names one."""
    asked = os.environ.get("FLUMO_WALK")
    if asked:
        mix = os.environ.get("FLUMO_WALK_MIX", "usual")
        if mix not in MIXES:
            raise ValueError(f"FLUMO_WALK_MIX={mix!r}: the mixes are {', '.join(MIXES)}")
        seeds, steps = asked.split("x")
        first, _, last = seeds.partition("-")
        walks = [(seed, mix) for seed in (range(int(first), int(last) + 1) if last else range(int(first)))]
        steps = int(steps)
    else:
        walks, steps = CI_WALKS, CI_STEPS
    part = os.environ.get("FLUMO_WALK_PART")
    if part:
        k, n = (int(number) for number in part.split("/"))
        walks = walks[k::n]
    return walks, steps


WALKS, STEPS_PER_SEED = plan()
TOTALS = {}
BY_STEP = {}


def counts_line(counts):
    return ", ".join(f"{name} {count}" for name, count in counts.items())


def show(pytestconfig, line):
    """Writes a line to the terminal with pytest's capture suspended: the terminal's own stream is the
    captured standard output while a test or a fixture runs, so that a line written to it alone is lost."""
    with pytestconfig.pluginmanager.get_plugin("capturemanager").global_and_fixture_disabled():
        pytestconfig.pluginmanager.get_plugin("terminalreporter").write_line(line)


@pytest.fixture(scope="module")
def totals(pytestconfig):
    """The counts of every seed of this run, shown at its end for a long run (past pytest's capture, so
    that ctest -V shows them too), with each step's count of edits done and refused in the report."""
    yield TOTALS
    if os.environ.get("FLUMO_WALK"):
        show(pytestconfig, f"walk of {len(WALKS)} seeds x {STEPS_PER_SEED} steps: {counts_line(TOTALS)}")
    if os.environ.get("FLUMO_WALK_REPORT"):
        with open(os.environ["FLUMO_WALK_REPORT"], "a") as out:
            out.write("".join(f"-- {name}: done {done}, refused {refused}\n"
                              for name, (done, refused) in sorted(BY_STEP.items())))


def report(seed, walk):
    """Writes the findings of a seed, each with the steps before it, to the file FLUMO_WALK_REPORT names."""
    path = os.environ.get("FLUMO_WALK_REPORT")
    if not path or not walk.findings:
        return
    with open(path, "a") as out:
        for what, lines, log in walk.findings:
            out.write(f"== seed {seed}: {what}\n" + "".join(f"   step {entry}\n" for entry in log) +
                      "".join(f"   diff {line}\n" for line in lines))


@pytest.mark.parametrize("seed, mix", WALKS, ids=[f"{mix}-{seed}" for seed, mix in WALKS])
def test_a_seeded_walk_reopens_as_the_model_shows(seed, mix, tmp_path, installation, totals, pytestconfig):
    skipped = set() if os.environ.get("FLUMO_WALK_ALL") else set(KNOWN_FAULTS)
    walk = Walk(seed, tmp_path, installation, skipped, mix)
    try:
        walk.run(STEPS_PER_SEED)
    finally:
        walk.close()
    for name, count in walk.counts.items():
        totals[name] = totals.get(name, 0) + count
    for name, (done, refused) in walk.by_step.items():
        tally = BY_STEP.setdefault(name, [0, 0])
        tally[0] += done
        tally[1] += refused
    report(seed, walk)
    if os.environ.get("FLUMO_WALK"):
        show(pytestconfig, f"seed {seed} ({mix}): {counts_line(walk.counts)}")
    assert not walk.findings, "\n".join(f"{what} after:\n  " + "\n  ".join(log[-12:]) + "\nfound:\n  " +
                                         "\n  ".join(lines[:20]) for what, lines, log in walk.findings[:3])


def test_the_known_faults_and_the_mixes_name_steps_of_the_walk():
    names = {name for name, *_ in STEPS}
    # "start new" leaves out the start from a new case, the one entry that is no step.
    assert set(KNOWN_FAULTS) <= names | {"start new"}
    assert all(set(weights) <= names for weights in MIXES.values())


def test_each_ctest_entry_takes_one_walk_of_every_test_run():
    """The entries that ctest makes of this file (FLUMO_WALK_PART) are as many as the walks of every test
    run, so that none walks two of them in turn."""
    part = os.environ.get("FLUMO_WALK_PART")
    if not part:
        pytest.skip("not run as an entry of ctest")
    assert int(part.split("/")[1]) == len(CI_WALKS)
