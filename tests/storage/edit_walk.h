// A deterministic random walk of edits through the model's public interface: values, tables, item texts,
// adding, copying, joining, releasing, deleting, renaming and retyping items, splitting and merging, global
// values, modes and units, drawn lines and text boxes. Everything it picks from is put in an order of its own
// (item keys, property descriptions, type names), so the same seed makes the same edits whatever order the
// model keeps its items and properties in; its numbers come from its own generator, not from the standard
// library's distributions, whose results differ between library versions.
#pragma once

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "model/flumo_model.h"
#include "zunto_listing.h"

namespace flumo_test {

// SplitMix64: a small generator whose sequence is fixed by its seed on every platform.
class walk_random {
public:
    // The seed is the generator's whole state, so two walks built with one seed draw the same
    // numbers in the same order, and the walk's edits follow from that order alone.
    explicit walk_random(std::uint64_t seed) : state(seed) {}

    std::uint64_t next()
    {
        // Each call adds a fixed increment to the state and returns a mix of the sum, so every
        // draw uses up exactly one step of the sequence; drawing one more or one fewer number
        // anywhere shifts every later choice of the walk.
        std::uint64_t z = (state += 0x9E3779B97F4A7C15ull);
        // Shifts and multiplies spread the high bits of the sum into the low bits, which matters
        // because number() keeps only the remainder of the result.
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // A whole number from low to high, both included.
    int number(int low, int high)
    {
        // The range holds high - low + 1 values and the draw's remainder by that count is added to
        // low. For number(-400, 400) the count is 801: a remainder of 0 gives -400 and a remainder
        // of 800 gives 400. Callers pass high no smaller than low.
        return low + static_cast<int>(next() % static_cast<std::uint64_t>(high - low + 1));
    }
    // True for exactly one of the n values number can give, so about once in n calls; one_in(1) is
    // always true and does not skip its draw.
    bool one_in(int n) { return number(1, n) == 1; }
    template <typename T>
    const T& any(const std::vector<T>& values)
    {
        // The index runs from 0 to size - 1; callers check that the vector has something in it
        // first, as pick does, because an empty one leaves no index to draw.
        return values[static_cast<std::size_t>(number(0, static_cast<int>(values.size()) - 1))];
    }

private:
    // Changed only by next(), so the walk's sequence cannot be disturbed by anything outside this
    // class.
    std::uint64_t state;
};

// What the walk does and where it saves: the case is saved as it was opened (or upgraded to the installed
// definitions, which saves it), then edited in rounds of steps, each round followed by a save, and opened
// again from its file after the rounds listed in reopen_after (counted from 1).
struct walk_plan {
    // Each round is followed by one save, so the default plan saves five times counting save 0.
    int rounds = 4;
    // Steps per round; the step count in the log keeps rising across rounds rather than starting
    // again.
    int steps = 75;
    // Round numbers after whose save the case is reopened from its file; a number above rounds is
    // never reached and does nothing.
    std::vector<int> reopen_after = {2, 3};
    // When set, save 0 goes through upgrade_model instead of save_model_input.
    bool upgrade = false;
};

// Owns the model it edits, the generator, the log and one held property reference; run drives the
// whole plan, while open, step, save, reload and reopen let a caller drive it action by action,
// with open needed before any step.
class edit_walk {
public:
    // Walks the case at case_path (which it changes and saves) with the program directory's definitions.
    // other_case is a case whose items are copied in now and then; it is opened and never saved. With
    // every_path, the steps take the roads besides the setters too: writes through the columns a table hands
    // out, values taken back to "not given", assignments, copies and templates, whole tables, and the fields
    // no modified flag marks (the same seed walks otherwise as without).
    edit_walk(std::string case_path, std::string program_dir, std::string other_case, std::uint64_t seed,
              bool every_path = false)
        : case_path(std::move(case_path)), program_dir(std::move(program_dir)), other_case(std::move(other_case)),
          random(seed), every_path(every_path)
    {
    }

    // Runs the plan. Every step and save adds a line to the log; after each save, saved(label) is called
    // with the case file as the save left it.
    void run(const walk_plan& plan, const std::function<void(const std::string& label)>& saved)
    {
        // The model must exist before save 0, which reads it through the lambda.
        open();
        // The label is logged and the callback runs whether or not this first save is refused, so
        // every plan yields rounds + 1 callbacks.
        save(plan.upgrade ? "save 0 by upgrading" : "save 0 as opened", saved,
             [&] { plan.upgrade ? model->upgrade_model() : model->save_model_input(); });
        for (int round = 1; round <= plan.rounds; ++round) {
            for (int i = 0; i < plan.steps; ++i)
                step();
            // steps counts over all rounds: with 75 steps a round, the save after round 2 is
            // labelled "save 2 after step 150".
            save("save " + std::to_string(round) + " after step " + std::to_string(steps), saved,
                 [&] { model->save_model_input(); });
            // The reopen comes after the round's save, so what the reopened model reads is exactly
            // what the callback was just shown.
            if (std::find(plan.reopen_after.begin(), plan.reopen_after.end(), round) != plan.reopen_after.end())
                reopen();
        }
        // Dropping the model here makes current_model return null once run has finished.
        model.reset();
    }

    // The walk one action at a time, for a caller that chooses when to save, read again and reopen.
    void open() { model = std::make_unique<flumo_model>(case_path, program_dir); }
    // Saves; false when the save was refused (the log says why).
    bool save(const std::string& label)
    {
        // Stays false when save_model_input throws, because the assignment below it is then never
        // reached.
        bool saved = false;
        // The empty callback keeps the private save's logging without running any check on the
        // file.
        save(label, [](const std::string&) {}, [&] {
            model->save_model_input();
            // Set only after save_model_input returns, so true means the save went through.
            saved = true;
        });
        return saved;
    }
    // Reads the input again; false when that was refused.
    bool reload()
    {
        try {
            // A refused reload is logged and reported as false rather than thrown, so the walk can
            // go on with the model as it stands.
            model->reload_input();
            log.push_back("reload");
            return true;
        } catch (const std::exception& error) {
            log.push_back(std::string("reload refused: ") + error.what());
            return false;
        }
    }
    // Opens the case again in a model of its own, dropping what was not saved.
    void reopen()
    {
        // The held pointer belongs to a property of the model about to be destroyed; cleared here,
        // it cannot compare equal to a property of the new model that happens to be placed at the
        // same address.
        held = {};
        // The old model is destroyed before the new one is made from the same file, so the two
        // never live at once.
        model.reset();
        open();
        log.push_back("reopen");
    }
    // Steps log whatever description they reached before any refusal, so two runs with one seed
    // can be compared line by line.
    std::vector<std::string> log; // one line per step, save and reopening
    // The model the walk edits now; null outside run.
    flumo_model* current_model() { return model.get(); }
    int steps_taken() const { return steps; }

private:
    // Any std::exception from write is caught and logged with "refused" after the label and is not
    // rethrown; saved is called after either outcome so the caller can look at the file as the
    // attempt left it.
    void save(const std::string& label, const std::function<void(const std::string& label)>& saved,
              const std::function<void()>& write)
    {
        try {
            write();
            log.push_back(label);
        } catch (const std::exception& error) {
            log.push_back(label + " refused: " + error.what());
        }
        saved(label);
    }

    // Numbers in the log are written by the listing's own formatting, so log lines and listings
    // show a value alike.
    static std::string number_text(float value) { return zunto_listing::number_text(value); }
    static std::string text(const std::string& value)
    {
        // The size is passed along with the data, so an empty string is still quoted and logged.
        return zunto_listing::quote_text(value.data(), static_cast<int>(value.size()));
    }

    // ---- what the walk picks from, each in an order of its own ----

    template <typename T>
    static std::vector<T*> by_key(std::vector<T*> items)
    {
        // The vector is taken by value and returned sorted by key text, so the walk's choice never
        // depends on the order the model keeps its items in.
        std::sort(items.begin(), items.end(),
                  [](const T* a, const T* b) { return a->get_key_as_string() < b->get_key_as_string(); });
        return items;
    }
    // Every list the walk picks components from passes through by_key.
    std::vector<flumo_component*> components() { return by_key(model->get_all_components()); }
    std::vector<flumo_component*> components(flumo_type kind)
    {
        // The filter keeps the key order of components(), so a filtered list is sorted too.
        std::vector<flumo_component*> chosen;
        for (flumo_component* c : components())
            if (c->get_item_type() == kind)
                chosen.push_back(c);
        return chosen;
    }
    std::vector<flumo_node*> nodes() { return by_key(model->get_all_nodes()); }
    std::vector<flumo_sig_line*> lines() { return by_key(model->get_all_signal_lines()); }
    std::vector<flumo_component*> pipes()
    {
        // Only physical pipes that have a "Geometry input" property, which shape_pipe sets;
        // split_pipe and merge draw from this same list.
        std::vector<flumo_component*> chosen;
        for (flumo_component* c : components(flumo_type::physical))
            if (c->is_pipe() && c->contains_property("Geometry input"))
                chosen.push_back(c);
        return chosen;
    }
    // Components, nodes and signal lines alike.
    std::vector<flumo_item*> items()
    {
        // Components come first, then nodes, then signal lines, each kind sorted by key; the order
        // is by kind first, not by key over all.
        std::vector<flumo_item*> all;
        for (flumo_component* c : components())
            all.push_back(c);
        for (flumo_node* n : nodes())
            all.push_back(n);
        for (flumo_sig_line* l : lines())
            all.push_back(l);
        return all;
    }
    static std::vector<std::string> sorted(std::vector<std::string> names)
    {
        // Sorting and then removing neighbours that are equal drops duplicates, so a name offered
        // twice is not drawn twice as often.
        std::sort(names.begin(), names.end());
        // unique only removes runs of equal entries, which is why the sort comes first.
        names.erase(std::unique(names.begin(), names.end()), names.end());
        return names;
    }
    // The input properties of an item that pass the test, by description.
    static std::vector<flumo_property*> inputs(flumo_item& item, const std::function<bool(flumo_property&)>& test)
    {
        // Only input properties are ever edited; all others are left as the model computes them.
        std::vector<flumo_property*> chosen;
        for (flumo_property* p : item.get_all_properties())
            if (p->is_input() && test(*p))
                chosen.push_back(p);
        // Sorting by description gives the same order on every run, whatever order
        // get_all_properties returns.
        std::sort(chosen.begin(), chosen.end(), [](const flumo_property* a, const flumo_property* b) {
            return a->get_description() < b->get_description();
        });
        return chosen;
    }
    // A property that has both a scalar and a string counts as a choice, never as a number, so
    // set_number never writes a float into a list property.
    static bool is_number(flumo_property& p) { return p.has_scalar() && !p.has_string(); }
    static bool is_choice(flumo_property& p) { return p.has_string(); }
    static bool is_table(flumo_property& p) { return p.has_table(); }

    template <typename T>
    T* pick(const std::vector<T*>& from)
    {
        // Returns null for an empty list instead of drawing, and every step tests for null before
        // it touches the model.
        return from.empty() ? nullptr : random.any(from);
    }
    // Each coordinate runs from -100 to 100 in steps of 0.25, a value a float holds exactly.
    std::vector<float> place() { return {quarter(-400, 400), quarter(-400, 400)}; }
    // A number of quarters, exact in a float.
    float quarter(int low, int high) { return static_cast<float>(random.number(low, high)) / 4.0f; }

    // Edge cases for naming: a space inside, escaped non-ASCII bytes, an empty name and one of 40
    // characters.
    const std::vector<std::string> names = {"A", "B", "J1", "x y", "Pump station", "\xc3\xa9t\xc3\xa9", "",
                                            std::string(40, 'n')};
    // Includes a space, double quotes and the empty string, which keyword, comment and table text
    // steps meet.
    const std::vector<std::string> words = {"main", "north", "old", "steel", "a b", "\"quoted\"", ""};
    // Two times in three the name is "W" with the step number, such as "W12" at step 12, which
    // differs from step to step; the other time it is one of the fixed names, which may already be
    // taken.
    std::string name() { return random.one_in(3) ? random.any(names) : "W" + std::to_string(steps); }

    // ---- the steps ----

    struct operation {
        // Relative chance of the operation among those that are on: with every_path off the
        // weights add up to 84, so "set number" is picked 12 times in 84.
        int weight;
        const char* name;
        // Each operation writes its log text into done before calling the model, so a refusal
        // still shows what was tried.
        void (edit_walk::*run)(std::string& done);
        // Listed with weight zero when every_path is off, so it is never picked then.
        bool other_path = false; // taken only with every_path
    };
    static const std::vector<operation>& operations()
    {
        // Built once; the order of entries fixes which roll picks which operation, so reordering,
        // adding or reweighting an entry changes every walk made from a seed.
        static const std::vector<operation> all = {
            {12, "set number", &edit_walk::set_number},
            {6, "set choice", &edit_walk::set_choice},
            {6, "set table", &edit_walk::set_table},
            {3, "set held", &edit_walk::set_held},
            {10, "set item text", &edit_walk::set_item_text},
            {4, "add component", &edit_walk::add_component},
            {3, "add node", &edit_walk::add_node},
            {2, "copy item", &edit_walk::copy_item},
            {8, "connect", &edit_walk::connect},
            {2, "disconnect", &edit_walk::disconnect},
            {3, "delete item", &edit_walk::delete_item},
            {2, "rename", &edit_walk::rename},
            {2, "retype", &edit_walk::retype},
            {3, "shape pipe", &edit_walk::shape_pipe},
            {2, "split pipe", &edit_walk::split_pipe},
            {2, "merge", &edit_walk::merge},
            {4, "set global", &edit_walk::set_global},
            {2, "switch units", &edit_walk::switch_units},
            {1, "switch modes", &edit_walk::switch_modes},
            {2, "draw line", &edit_walk::draw_line},
            {1, "delete drawing", &edit_walk::delete_drawing},
            {2, "text box", &edit_walk::text_box},
            {1, "copy other case", &edit_walk::copy_other_case},
            {1, "recalculate", &edit_walk::recalculate},
            {6, "write through", &edit_walk::write_through, true},
            {3, "take back", &edit_walk::take_back, true},
            {4, "copy values", &edit_walk::copy_values, true},
            {3, "reshape table", &edit_walk::reshape_table, true},
            {1, "fill from a file", &edit_walk::fill_from_file, true},
            {1, "mark unmodified", &edit_walk::mark_unmodified, true},
        };
        return all;
    }

    // The weight is read through here everywhere, so turning every_path off never needs the list
    // changed.
    int weight(const operation& o) const { return o.other_path && !every_path ? 0 : o.weight; }

public:
    // One edit, picked at random.
    void step()
    {
        // Counted before the pick, so names made from the step number and the log line both use
        // this step's number.
        ++steps;
        // 84 with every_path off; the six other operations add 18 more, giving 102.
        int total = 0;
        for (const operation& o : operations())
            total += weight(o);
        // One draw per step picks the operation, whatever that operation draws after it.
        int roll = random.number(0, total - 1);
        auto chosen = operations().begin();
        // Subtracts weights until the roll falls inside one. Roll 20 with every_path off: 20 - 12
        // leaves 8 at "set choice", 8 - 6 leaves 2 at "set table", and 2 is below 6, so "set
        // table" runs; zero weights are always passed over since the roll never goes negative.
        while (roll >= weight(*chosen))
            roll -= weight(*chosen++);
        // Stays as the log text when the operation finds nothing to act on and returns without
        // writing done.
        std::string done = std::string("nothing to ") + chosen->name;
        std::string line = "step " + std::to_string(steps) + ": ";
        // Any std::exception from the operation is caught here, so a refused edit ends the step
        // and the walk goes on with the next one.
        try {
            (this->*chosen->run)(done);
            line += done;
        } catch (const std::exception& error) {
            // done holds the text the operation wrote before the model refused, so the log names
            // the attempted edit as well as the reason.
            line += done + " refused: " + error.what();
        }
        log.push_back(line);
    }

private:
    // An item and one of its input properties that passes the test; a few items are tried.
    std::pair<flumo_item*, flumo_property*> pick_input(const std::function<bool(flumo_property&)>& test)
    {
        // Up to eight items are drawn, with replacement; an item with no input that passes the
        // test costs a try and the walk draws again.
        const std::vector<flumo_item*> all = items();
        for (int tries = 0; tries < 8 && !all.empty(); ++tries) {
            flumo_item* item = random.any(all);
            if (flumo_property* p = pick(inputs(*item, test)))
                return {item, p};
        }
        // Reached after eight failed tries or with no items at all; callers test item for null.
        return {nullptr, nullptr};
    }

    void set_number(std::string& done)
    {
        const auto [item, p] = pick_input(is_number);
        if (item == nullptr)
            return;
        float value = 0.0f;
        // Six cases with the last two alike: a third of the time an ordinary value from 0 to 1000
        // in quarters, otherwise the default, the minimum, the maximum or a negative value from
        // -0.25 to -100.
        switch (random.number(0, 5)) {
        case 0: value = p->get_default_input_value(); break;
        case 1: value = p->get_min_input_value(); break;
        case 2: value = p->get_max_input_value(); break;
        case 3: value = -quarter(1, 400); break;
        default: value = quarter(0, 4000); break;
        }
        // Written before set_scalar so that a refused value still appears in the log.
        done = "set " + item->get_complete_name_spec() + " " + text(p->get_description()) + " to " + number_text(value);
        // Kept before the set, so a property whose set is refused is still the one set_held comes
        // back to later.
        held = {item->get_key_as_string(), p->get_description(), p};
        p->set_scalar(value);
    }

    // Sets the property that an earlier step set, through the reference it kept (across saves too): a
    // reference stays the item's property for as long as the item lives.
    void set_held(std::string& done)
    {
        // Null after reopen, after a failed lookup, or before any number was set.
        if (held.property == nullptr)
            return;
        flumo_item* owner = nullptr;
        // The owner is found by key among the items now in the model; when keys repeat, the last
        // match in key order is kept.
        for (flumo_item* item : items())
            if (item->get_key_as_string() == held.key)
                owner = item;
        // The log line is written before the check, so the outcome of a failed lookup is appended
        // to it.
        done = "set the held " + held.key + " " + text(held.description);
        // Only compared, never followed, until the model says the item still holds that property.
        if (owner == nullptr || !owner->contains_property(held.description) ||
            &owner->get_property(held.description) != held.property) {
            done += ": no longer held";
            // Dropping the reference means a later set_held does nothing until set_number takes a
            // new one.
            held = {};
            return;
        }
        // Draws only when the reference is confirmed, so a failed lookup uses up no numbers.
        const float value = quarter(0, 4000);
        done += " to " + number_text(value);
        held.property->set_scalar(value);
    }

    void set_choice(std::string& done)
    {
        const auto [item, p] = pick_input(is_choice);
        if (item == nullptr)
            return;
        // Copied, since random.any returns a reference into the list that must outlive the call.
        const std::vector<std::string> list = p->get_list();
        done = "choose at " + item->get_complete_name_spec() + " " + text(p->get_description()) + " ";
        if (list.empty() || random.one_in(4)) {
            // A position from 0 to the list's size + 1, so positions past the list's last entry
            // are tried too; with an empty list that gives 0 or 1.
            const int position = random.number(0, static_cast<int>(list.size()) + 1);
            done += "position " + std::to_string(position);
            p->set_scalar(static_cast<float>(position));
        } else {
            const std::string& choice = random.any(list);
            done += text(choice);
            // Set by the choice's text rather than by its position in the list.
            p->set_scalar(choice);
        }
    }

    // A column of rows values, rising.
    std::vector<float> numbers(std::size_t rows)
    {
        std::vector<float> values;
        // Starts from -2 to 2 in quarters and each row adds 0 to 10, so no value falls below the
        // one before: -1.5 then +2.25 gives 0.75, and an added 0 repeats a value.
        float at = quarter(-8, 8);
        for (std::size_t r = 0; r < rows; ++r)
            values.push_back(at += quarter(0, 40));
        return values;
    }
    std::vector<std::string> texts(std::size_t rows)
    {
        std::vector<std::string> values;
        // Any word may repeat, the empty one included.
        for (std::size_t r = 0; r < rows; ++r)
            values.push_back(random.any(words));
        return values;
    }
    // A row count: now and then more than one stored cell of a column holds.
    std::size_t rows()
    {
        // One time in eight 99 to 130 rows, otherwise 0 to 6, so an empty table comes up now and
        // then.
        return static_cast<std::size_t>(random.one_in(8) ? random.number(99, 130) : random.number(0, 6));
    }

    // Sets columns of a table: every column to one length, or one column to the length the table has (now
    // and then another length, which the next save refuses until the table is set whole again).
    std::string fill_table(flumo_table& table)
    {
        const std::vector<std::string> columns = table.get_descriptions();
        if (columns.empty())
            return "no columns";
        // Clearing comes first and ends the call, so one table in eight is cleared whatever data
        // it held.
        if (random.one_in(8)) {
            table.clear_table();
            return "cleared";
        }
        // Only a table that already has data can have one column set alone, and then half the
        // time.
        if (table.has_data() && random.one_in(2)) {
            const std::string& column = random.any(columns);
            // Mostly the longest column's length, keeping the table even; one time in twenty a
            // fresh count from rows(), which may leave the columns of different lengths.
            const std::size_t n = random.one_in(20) ? rows() : table.get_max_column_size();
            if (table.is_string_column(column))
                table.set_string_column(column, texts(n));
            else
                table.set_float_column(column, numbers(n));
            return text(column) + ", " + std::to_string(n) + " rows";
        }
        // One count for every column, so this branch always leaves the table even.
        const std::size_t n = rows();
        for (const std::string& column : columns) {
            if (table.is_string_column(column))
                table.set_string_column(column, texts(n));
            else
                table.set_float_column(column, numbers(n));
        }
        return "every column, " + std::to_string(n) + " rows";
    }

    void set_table(std::string& done)
    {
        const auto [item, p] = pick_input(is_table);
        if (item == nullptr)
            return;
        done = "table " + item->get_complete_name_spec() + " " + text(p->get_description()) + ": ";
        // The table is reached through the property, so the edit goes through the table's own
        // setters.
        done += fill_table(p->get_table());
    }

    void set_item_text(std::string& done)
    {
        flumo_item* item = pick(items());
        if (item == nullptr)
            return;
        // Drawn before the case is chosen, whether or not that case uses it, so every case starts
        // from the same number of draws.
        const std::string word = random.any(words);
        const std::string held_name = item->get_complete_name_spec() + " ";
        done = held_name + "holds no keyword";
        // Fourteen cases; case 13 is the default, which turns components only.
        switch (random.number(0, 13)) {
        case 0: {
            // A keyword cannot hold a double quote: the walk adds the word with single quotes instead.
            std::string keyword = word;
            // Every double quote becomes a single quote, so "\"quoted\"" is added as 'quoted'.
            std::replace(keyword.begin(), keyword.end(), '"', '\'');
            done = held_name + "keyword " + text(keyword);
            item->add_keyword(keyword);
            return;
        }
        case 1: {
            // Sorted and free of duplicates, so the keyword removed does not depend on the order
            // the item keeps them in.
            const std::vector<std::string> held = sorted(item->get_keywords());
            if (held.empty())
                return;
            const std::string& gone = random.any(held);
            done = held_name + "keyword " + text(gone) + " removed";
            item->remove_keyword(gone);
            return;
        }
        case 2:
            done = held_name + "keywords cleared";
            item->clear_keywords();
            return;
        case 3:
            done = held_name + "comment " + text(word);
            item->set_comment(word);
            return;
        case 4:
            done = held_name + "material " + text(word);
            item->set_material_name(word);
            return;
        case 5:
            done = held_name + "model " + text(word);
            item->set_model_name(word);
            return;
        case 6:
            done = held_name + "reference " + text(word);
            item->set_ref_id(word);
            return;
        case 7:
            done = held_name + "user " + text(word);
            item->set_user_name(word);
            return;
        case 8: {
            // The text varies with the last digit of the step count, so at most ten different
            // texts come up.
            const std::string date = "2026-03-0" + std::to_string(steps % 10) + " 12:00";
            done = held_name + "date " + text(date);
            item->set_date_mod(date);
            return;
        }
        case 9: {
            // Runs from -2 to 20, so values below zero are set too.
            const int sequence = random.number(-2, 20);
            done = held_name + "sequence " + std::to_string(sequence);
            item->set_sequence_number(sequence);
            return;
        }
        case 10: {
            // Always the opposite of the item's present state, so two such steps on one item undo
            // each other.
            const bool disused = !item->is_disused();
            done = held_name + (disused ? "disused" : "in use");
            item->set_disused(disused);
            return;
        }
        case 11: {
            const std::vector<float> at = place();
            done = held_name + "placed at " + number_text(at[0]) + " " + number_text(at[1]);
            item->set_position(at);
            return;
        }
        case 12: {
            const bool use = random.one_in(2);
            done = held_name + (use ? "uses its action table" : "uses no action table");
            item->set_use_action_table(use);
            return;
        }
        default: {
            // Nodes and signal lines have no angle; for them the step leaves the text "holds no
            // keyword" and changes nothing.
            auto* component = dynamic_cast<flumo_component*>(item);
            if (component == nullptr)
                return;
            // A multiple of 45 from 0 to 315.
            const float angle = static_cast<float>(random.number(0, 7) * 45);
            const bool flipped = random.one_in(2);
            done = held_name + "turned " + number_text(angle) + (flipped ? ", flipped" : ", not flipped");
            component->set_angle(angle);
            component->set_flipped(flipped);
            return;
        }
        }
    }

    // Adds an item of a type the model offers, now and then under a name of the walk's choosing.
    template <typename Add>
    void add_item(std::string& done, const std::vector<std::string>& offered, const Add& add)
    {
        // Sorted without duplicates so the type drawn does not depend on the model's order.
        const std::vector<std::string> types = sorted(offered);
        if (types.empty())
            return;
        const std::string& type = random.any(types);
        const std::vector<float> at = place();
        // done is written before the name is drawn and finished after, so the log shows the name
        // that was offered.
        done = "add " + text(type);
        std::optional<std::string> n;
        // One item in three gets a name of the walk's; the rest are named by the model.
        if (random.one_in(3)) {
            n = name();
            done += " named " + text(*n);
        }
        // The name stays empty unless drawn, and add then picks the call without one.
        add(type, at, n);
    }

    void add_component(std::string& done)
    {
        // One component in three is a control component, the rest physical.
        const bool control = random.one_in(3);
        add_item(done, control ? model->get_possible_ctrl_comp_type() : model->get_possible_phys_comp_type(),
                 [&](const std::string& type, const std::vector<float>& at, const std::optional<std::string>& n) {
                     // The void casts let the two branches of the conditional, which call
                     // different overloads, stand in one expression.
                     n ? void(model->add_component(type, at, *n)) : void(model->add_component(type, at));
                 });
    }

    void add_node(std::string& done)
    {
        add_item(done, model->get_possible_node_type(),
                 [&](const std::string& type, const std::vector<float>& at, const std::optional<std::string>& n) {
                     n ? void(model->add_node(type, at, *n)) : void(model->add_node(type, at));
                 });
    }

    void copy_item(std::string& done)
    {
        // One copy in three is of a node, the rest of components, each placed at a newly drawn
        // point.
        if (random.one_in(3)) {
            flumo_node* source = pick(nodes());
            if (source == nullptr)
                return;
            done = "copy " + source->get_complete_name_spec();
            model->add_node(source, place());
        } else {
            flumo_component* source = pick(components());
            if (source == nullptr)
                return;
            done = "copy " + source->get_complete_name_spec();
            model->add_component(source, place());
        }
    }

    // A point of the component that is free, when it has one; now and then any point it has.
    int point(const flumo_component& component, bool input)
    {
        // Physical components are joined at connection points, control components at input or
        // output channels.
        if (component.get_item_type() == flumo_type::physical) {
            const std::vector<int> free = component.get_unconnected_connection_points();
            // Three times in four a free point when there is one; otherwise any point from 1 up,
            // at least 1 even when the component reports none.
            if (!free.empty() && !random.one_in(4))
                return random.any(free);
            return random.number(1, std::max(1, component.get_number_of_connnect_points()));
        }
        // Channels from 1 to the count for the side asked for, and 1 when the count is zero.
        return random.number(1, std::max(1, input ? component.get_num_input_channels()
                                                  : component.get_num_output_channels()));
    }

    void connect(std::string& done)
    {
        // The first component is drawn before the kind of joining is chosen.
        flumo_component* first = pick(components());
        if (first == nullptr)
            return;
        // One time in four a physical component is joined to a node instead of to another
        // component.
        if (random.one_in(4) && first->get_item_type() == flumo_type::physical) {
            flumo_node* joint = pick(nodes());
            if (joint == nullptr)
                return;
            const int a = point(*first, false);
            done = "connect " + first->get_complete_name_spec() + " " + std::to_string(a) + " to " +
                   joint->get_complete_name_spec();
            model->connect(*first, a, *joint);
            return;
        }
        // Mostly components of a kind that joins: physical with physical, control with either.
        const bool physical = first->get_item_type() == flumo_type::physical;
        // A physical first is joined to physical components; a control first to either kind, half
        // the time each.
        std::vector<flumo_component*> others =
            components(physical || random.one_in(2) ? flumo_type::physical : flumo_type::control);
        // The first component is taken out so it is never joined to itself.
        others.erase(std::remove(others.begin(), others.end(), first), others.end());
        const int a = point(*first, false);
        // Three times in four for a physical first, the candidates narrow to components with a
        // free point carrying the same core quantities as point a; if none has one, all candidates
        // stay.
        if (physical && !random.one_in(4)) {
            // Mostly a free point that carries what the first point carries.
            const std::string carried = first->get_core_quants(a);
            std::vector<flumo_component*> matching;
            for (flumo_component* c : others)
                for (int p : c->get_unconnected_connection_points())
                    if (c->get_core_quants(p) == carried) {
                        // break counts each component once, however many of its free points match.
                        matching.push_back(c);
                        break;
                    }
            if (!matching.empty())
                others = matching;
        }
        flumo_component* second = pick(others);
        if (second == nullptr)
            return;
        // A first guess, replaced below when the kinds of the two ends allow a better point.
        int b = point(*second, true);
        // Walks the second component's free points in order and takes the first one that carries
        // what point a carries, passing over each match one time in four.
        if (physical && second->get_item_type() == flumo_type::physical) {
            for (int p : second->get_unconnected_connection_points())
                if (second->get_core_quants(p) == first->get_core_quants(a) && !random.one_in(4)) {
                    b = p;
                    break;
                }
        } else if (!physical && second->get_item_type() == flumo_type::physical && !random.one_in(4)) {
            // A sensor measures at a hydraulic point; other control components act at the control point.
            if (first->get_class_sort_key() != "SENSOR")
                b = second->get_number_of_connnect_points() + 1;
        }
        done = "connect " + first->get_complete_name_spec() + " " + std::to_string(a) + " to " +
               second->get_complete_name_spec() + " " + std::to_string(b);
        // One link in three is named by the walk, through the overload that takes a name.
        if (random.one_in(3)) {
            const std::string n = name();
            done += " as " + text(n);
            model->connect(*first, a, *second, b, n);
        } else {
            model->connect(*first, a, *second, b);
        }
    }

    void disconnect(std::string& done)
    {
        flumo_component* target = pick(components());
        if (target == nullptr)
            return;
        // Drawn for every component, physical ones too, so the number of draws does not depend on
        // the kind.
        const bool input = random.one_in(2);
        const int a = point(*target, input);
        done = "disconnect " + target->get_complete_name_spec() + " " + std::to_string(a);
        if (target->get_item_type() == flumo_type::physical) {
            // Physical components are freed by point alone; the input flag only picks the side for
            // control components.
            model->disconnect(*target, a);
        } else {
            done += input ? " in" : " out";
            model->disconnect(*target, a, input);
        }
    }

    void delete_item(std::string& done)
    {
        // Four values, two of which pick components, so half the deletions remove a component, a
        // quarter a node and a quarter a signal line.
        const int kind = random.number(0, 3);
        if (kind == 0) {
            if (flumo_node* target = pick(nodes())) {
                done = "delete " + target->get_complete_name_spec();
                model->delete_node(*target);
            }
        } else if (kind == 1) {
            if (flumo_sig_line* target = pick(lines())) {
                done = "delete " + target->get_complete_name_spec();
                model->delete_sig_line(*target);
            }
        } else if (flumo_component* target = pick(components())) {
            done = "delete " + target->get_complete_name_spec();
            model->delete_component(*target);
        }
    }

    void rename(std::string& done)
    {
        const std::string n = name();
        // One value each for components, nodes and signal lines.
        const int kind = random.number(0, 2);
        if (kind == 0) {
            if (flumo_component* target = pick(components())) {
                done = "rename " + target->get_complete_name_spec() + " " + text(n);
                model->change_component_name(*target, n);
            }
        } else if (kind == 1) {
            if (flumo_node* target = pick(nodes())) {
                done = "rename " + target->get_complete_name_spec() + " " + text(n);
                model->change_node_name(*target, n);
            }
        } else if (flumo_sig_line* target = pick(lines())) {
            done = "rename " + target->get_complete_name_spec() + " " + text(n);
            model->change_signal_line_name(*target, n);
        }
    }

    void retype(std::string& done)
    {
        // One retype in three is of a node; the model is told the item by its name spec rather
        // than by the object.
        if (random.one_in(3)) {
            flumo_node* target = pick(nodes());
            if (target == nullptr)
                return;
            const std::string type = random.any(sorted(model->get_possible_node_type()));
            done = "retype " + target->get_complete_name_spec() + " to " + text(type);
            model->change_node_type(target->get_complete_name_spec(), type);
            return;
        }
        flumo_component* target = pick(components());
        if (target == nullptr)
            return;
        // The new type is of the same kind, physical or control, as the component's present one,
        // and may equal its present type.
        const std::string type = random.any(sorted(target->get_item_type() == flumo_type::physical
                                                       ? model->get_possible_phys_comp_type()
                                                       : model->get_possible_ctrl_comp_type()));
        done = "retype " + target->get_complete_name_spec() + " to " + text(type);
        model->change_comp_type(target->get_complete_name_spec(), type);
    }

    // Gives a pipe what splitting and merging need, now and then joined to another pipe and given a profile.
    void shape_pipe(std::string& done)
    {
        flumo_component* target = pick(pipes());
        if (target == nullptr)
            return;
        // A length from 5 to 200 in steps of 5.
        const float length = static_cast<float>(random.number(1, 40) * 5);
        done = "shape " + target->get_complete_name_spec() + ", length " + number_text(length);
        target->get_property("Length").set_scalar(length);
        // An inner diameter from 0.1 to 0.9.
        target->get_property("Inner diameter").set_scalar(static_cast<float>(random.number(1, 9)) / 10.0f);
        target->get_property("Wall thickness").set_scalar(0.01f);
        // The wave speed mode is set before the wave speed itself.
        target->get_property("Wave speed mode").set_scalar(std::string("Specified"));
        target->get_property("Specified wave speed").set_scalar(static_cast<float>(random.number(500, 1500)));
        // Each node at the pipe's ends that has an elevation gets a new one from -5 to 5.
        for (flumo_node* joint : target->get_connected_nodes())
            if (joint->contains_property("Elevation"))
                joint->get_property("Elevation").set_scalar(quarter(-20, 20));
        if (random.one_in(2)) {
            std::vector<flumo_component*> others = pipes();
            others.erase(std::remove(others.begin(), others.end(), target), others.end());
            flumo_component* next = pick(others);
            // Each end is 1 or 2, one pipe end each, drawn before the check so the draws are the
            // same whether or not the join happens.
            const int a = random.number(1, 2);
            const int b = random.number(1, 2);
            // Pipes are only joined at ends that are free on both sides.
            if (next != nullptr && !target->is_node_connected(a) && !next->is_node_connected(b)) {
                done += ", joined to " + next->get_complete_name_spec();
                model->connect(*target, a, *next, b);
            }
        }
        // Mode 1 needs no profile and ends the step; modes 2 to 4 pick a row of given below.
        const int mode = random.number(1, 4);
        done += ", geometry " + std::to_string(mode);
        target->get_property("Geometry input").set_scalar(static_cast<float>(mode));
        if (mode == 1)
            return;
        // Mode 2 fills two columns, the empty third name being passed over; mode 3 fills the three
        // absolute columns and mode 4 the three difference columns.
        static const char* const given[][3] = {
            {"X-distance", "Height", ""}, {"X-abs", "Y-abs", "Z-abs"}, {"X-diff", "Y-diff", "Z-diff"}};
        // Two to five rows; every column filled gets the same count.
        const std::size_t n = static_cast<std::size_t>(random.number(2, 5));
        flumo_table& table = target->get_property("Profile").get_table();
        for (const char* column : given[mode - 2])
            if (*column != '\0')
                table.set_float_column(column, numbers(n));
        // Called after the columns are set, so it works from the profile just written.
        target->fill_profile_table();
    }

    void split_pipe(std::string& done)
    {
        flumo_component* target = pick(pipes());
        if (target == nullptr)
            return;
        // From -1 to 200, so a location may lie before a pipe's start or past the end of one
        // shorter than 200.
        const float location = quarter(-4, 800);
        done = "split " + target->get_complete_name_spec() + " at " + number_text(location);
        model->split_pipe(*target, location);
    }

    void merge(std::string& done)
    {
        if (random.one_in(3)) {
            // Drawn independently of each other, so the kept and the merged node can be one and
            // the same.
            flumo_node* kept = pick(nodes());
            flumo_node* gone = pick(nodes());
            if (kept == nullptr || gone == nullptr)
                return;
            done = "merge " + gone->get_complete_name_spec() + " into " + kept->get_complete_name_spec();
            model->merge_nodes(*kept, *gone);
            return;
        }
        flumo_component* first = pick(pipes());
        if (first == nullptr)
            return;
        // Mostly a pipe that meets the first.
        std::vector<flumo_component*> neighbours;
        // Pipes met through the first pipe's nodes; a pipe that meets it at both ends is listed
        // twice and so drawn twice as often.
        for (flumo_node* joint : first->get_connected_nodes())
            for (flumo_component* member : by_key(joint->get_connected_components()))
                if (member != first && member->is_pipe())
                    neighbours.push_back(member);
        // One time in four, or when the first has no neighbouring pipe, any pipe, which may be the
        // first one itself.
        flumo_component* second = neighbours.empty() || random.one_in(4) ? pick(pipes()) : pick(neighbours);
        if (second == nullptr)
            return;
        // One of three options, 0 to 2, passed to the model as drawn.
        const int option = random.number(0, 2);
        done = "merge " + first->get_complete_name_spec() + " and " + second->get_complete_name_spec() + " by " +
               std::to_string(option);
        model->merge_pipes(*first, *second, option);
    }

    void set_global(std::string& done)
    {
        // Sorted and free of duplicates, so the global picked does not depend on the model's
        // order.
        const std::vector<std::string> globals = sorted(model->get_all_properties_string());
        if (globals.empty())
            return;
        const std::string& name = random.any(globals);
        flumo_property& p = model->get_property(name);
        done = "global " + text(name) + " ";
        // A table comes first, then a choice, then a mode or option, then any other number; a
        // property is handled by the first of these it fits.
        if (p.has_table()) {
            done += fill_table(p.get_table());
        } else if (p.has_string()) {
            const std::vector<std::string> list = p.get_list();
            // A choice with no list is left alone, and done keeps its partial text.
            if (list.empty())
                return;
            const std::string& choice = random.any(list);
            done += text(choice);
            p.set_scalar(choice);
        } else if (p.get_property_type() == flumo_property_types::mao) {
            // Modes and options are switched on and off.
            const float value = random.one_in(6) ? quarter(2, 40) : static_cast<float>(random.number(0, 1));
            done += number_text(value);
            p.set_scalar(value);
        } else {
            // A quarter of the time the default, otherwise 0 to 100 in quarters.
            const float value = random.one_in(4) ? p.get_default_input_value() : quarter(0, 400);
            done += number_text(value);
            p.set_scalar(value);
        }
    }

    void switch_units(std::string& done)
    {
        // Five whole unit systems and, in the sixth case, one dimension's unit alone.
        switch (random.number(0, 5)) {
        case 0: done = "units SI"; model->switch_to_unit_SI(); return;
        case 1: done = "units UK"; model->switch_to_unit_UK(); return;
        case 2: done = "units US"; model->switch_to_unit_US(); return;
        case 3: done = "units Flumo"; model->switch_to_unit_Flumo(); return;
        case 4: done = "units user"; model->switch_to_unit_user(); return;
        default: {
            std::vector<std::string> dimensions;
            // The first entry of each pair is the dimension's name; at() requires every pair to
            // hold at least one entry.
            for (const std::vector<std::string>& pair : model->get_case_units())
                dimensions.push_back(pair.at(0));
            dimensions = sorted(dimensions);
            if (dimensions.empty())
                return;
            const std::string& dimension = random.any(dimensions);
            // The units offered for the dimension drawn, sorted for a fixed order.
            const std::vector<std::string> units = sorted(model->get_possible_dimensions(dimension));
            if (units.empty())
                return;
            const std::string& unit = random.any(units);
            done = "unit of " + text(dimension) + " " + text(unit);
            model->set_unit(dimension, unit);
            return;
        }
        }
    }

    void switch_modes(std::string& done)
    {
        // Four cases: the two modes and the cavitation and control switches, each switch on or off
        // half the time.
        switch (random.number(0, 3)) {
        case 0: done = "engineering mode"; model->switch_to_engineering_mode(); return;
        case 1: done = "transient mode"; model->switch_to_transient_mode(); return;
        case 2: {
            const bool on = random.one_in(2);
            done = on ? "cavitation on" : "cavitation off";
            model->switch_cavitation(on);
            return;
        }
        default: {
            const bool on = random.one_in(2);
            done = on ? "control on" : "control off";
            model->switch_control(on);
            return;
        }
        }
    }

    void draw_line(std::string& done)
    {
        // The owner is a node or a signal line, named by its name spec; with none of the drawn
        // kind the step does nothing.
        std::string owner;
        if (random.one_in(2)) {
            if (flumo_node* n = pick(nodes()))
                owner = n->get_complete_name_spec();
        } else if (flumo_sig_line* l = pick(lines())) {
            owner = l->get_complete_name_spec();
        }
        if (owner.empty())
            return;
        // From 0 to 10 points, so lines with no points and with one point are drawn too.
        const int points = random.number(0, 10);
        std::vector<float> x, y;
        for (int i = 0; i < points; ++i) {
            x.push_back(quarter(-100, 100));
            y.push_back(quarter(-100, 100));
        }
        const int color = random.number(0, 15);
        done = "draw a line of " + owner + " with " + std::to_string(points) + " points, colour " +
               std::to_string(color);
        // The last argument is drawn from 1 to 3 at the call.
        model->add_diagram_line(owner, "Free", "Free", x, y, color, random.number(1, 3));
    }

    void delete_drawing(std::string& done)
    {
        // Half the time a drawn line is deleted, otherwise a text box, each chosen by sorted key.
        if (random.one_in(2)) {
            std::vector<std::string> keys;
            for (const flumo_diagram_lines* l : model->get_all_diagram_lines())
                keys.push_back(l->key);
            keys = sorted(keys);
            if (keys.empty())
                return;
            const std::string& key = random.any(keys);
            done = "delete drawn line " + key;
            model->delete_diagram_line(key);
        } else {
            std::vector<std::string> keys;
            for (const diagram_text& box : model->get_all_text_boxes())
                keys.push_back(box.key);
            keys = sorted(keys);
            if (keys.empty())
                return;
            const std::string& key = random.any(keys);
            done = "delete text box " + key;
            model->delete_text_box(key);
        }
    }

    void text_box(std::string& done)
    {
        // A word and a name, so box texts include empty words, quotes and the long name.
        const std::string words_of_box = random.any(words) + " " + random.any(names);
        done = "text box " + text(words_of_box);
        model->add_text_box(text_field{random.number(0, 15), "Arial", random.number(6, 20), words_of_box,
                                       random.number(0, 8)},
                            random.number(0, 15), random.number(1, 3), coordinates{quarter(-100, 100), quarter(-100, 100)},
                            quarter(4, 80), quarter(4, 40));
    }

    void copy_other_case(std::string& done)
    {
        // Rarely: every copy brings in the other case's items whole.
        if (other_case.empty() || !random.one_in(3))
            return;
        // The offset is drawn before the other case is opened, whatever that opening does.
        const float dx = quarter(-100, 100);
        const float dy = quarter(-100, 100);
        done = "copy the other case moved by " + number_text(dx) + " " + number_text(dy);
        // The other case is opened anew for each copy and closed when the step ends; it is never
        // saved.
        flumo_model other(other_case, program_dir);
        // Brings in every item of the other case, shifted by the offset.
        model->copy_all_from_model(other, dx, dy);
    }

    void recalculate(std::string& done)
    {
        done = "recalculate";
        // Runs the model's recalculation with no input changed, between any two edits.
        model->re_calculate_hcs();
    }

    // ---- the roads besides the setters (every_path) ----

    // Writes into a column through the record or the pointer its table hands out, as a script may: the
    // table hears nothing of it.
    void write_through(std::string& done)
    {
        flumo_table* table = nullptr;
        if (random.one_in(5)) {
            // One time in five the global table named "Temp.dep. properties" instead of an item's
            // table.
            table = &model->get_property("Temp.dep. properties").get_table();
            done = "write through the global table ";
        } else {
            const auto [item, p] = pick_input(is_table);
            if (item == nullptr)
                return;
            table = &p->get_table();
            done = "write through " + item->get_complete_name_spec() + " " + text(p->get_description()) + " ";
        }
        // A table with no columns ends the step with done holding only its head.
        const std::vector<std::string> columns = table->get_descriptions();
        if (columns.empty())
            return;
        const std::string& column = random.any(columns);
        // Mostly as long as the table is, so that the next save takes it.
        const std::size_t n = table->has_data() && !random.one_in(6) ? table->get_max_column_size() : rows();
        done += text(column);
        if (table->is_string_column(column)) {
            done += ", " + std::to_string(n) + " texts";
            // Written straight into the column's storage, so none of the table's setters run.
            table->get_table_data(column)->strings = texts(n);
        } else if (table->has_data(column) && random.one_in(2)) {
            const int last = static_cast<int>(table->get_float_column(column).size()) - 1;
            // A row from 0 to the column's last, so the index stays inside the column.
            const auto row = static_cast<std::size_t>(random.number(0, last));
            const float value = quarter(-400, 400);
            done += ", row " + std::to_string(row) + " to " + number_text(value);
            // Changed through the pointer the table hands out, again without any setter.
            table->get_float_column_pnt(column)[row] = value;
        } else {
            done += ", " + std::to_string(n) + " numbers";
            // Replaces the whole column's numbers in storage, with a length that may differ from
            // the other columns'.
            table->get_table_data(column)->floats = numbers(n);
        }
    }

    // Clears an item's modified flags after it was edited, as a script may: what a save writes is what the
    // model holds, whatever the flags say.
    void mark_unmodified(std::string& done)
    {
        flumo_item* item = pick(items());
        if (item == nullptr)
            return;
        done = "mark " + item->get_complete_name_spec() + " unmodified";
        // Only the flag is changed; the values just set stay in the model.
        item->set_modified(false);
    }

    // Takes a given value back to "not given".
    void take_back(std::string& done)
    {
        // Only scalars whose values are marked as given can be taken back.
        const auto [item, p] = pick_input([](flumo_property& q) { return q.has_scalar() && q.get_spec_status(); });
        if (item == nullptr)
            return;
        done = "take back " + item->get_complete_name_spec() + " " + text(p->get_description());
        p->set_spec_status(false);
    }

    // Values by other roads: an assigned copy of a property, the input of a like item, a template entry.
    void copy_values(std::string& done)
    {
        // Three roads of equal chance: an assigned copy, the input of a like item, a template
        // entry.
        const int road = random.number(0, 2);
        if (road == 0) {
            const auto [item, p] = pick_input(is_number);
            if (item == nullptr)
                return;
            const float value = quarter(0, 4000);
            done = "assign " + item->get_complete_name_spec() + " " + text(p->get_description()) + " a copy of " +
                   number_text(value);
            // The copy is changed and then assigned back whole, so the value reaches the property
            // by assignment rather than by its setter.
            flumo_property copy = *p;
            copy.set_scalar(value);
            *p = copy;
            return;
        }
        if (road == 1) {
            const std::vector<flumo_item*> all = items();
            flumo_item* target = pick(all);
            if (target == nullptr)
                return;
            std::vector<flumo_item*> like;
            // Like items share the target's item type and class sort key; the target itself is
            // left out.
            for (flumo_item* other : all)
                if (other != target && other->get_item_type() == target->get_item_type() &&
                    other->get_class_sort_key() == target->get_class_sort_key())
                    like.push_back(other);
            flumo_item* source = pick(like);
            if (source == nullptr)
                return;
            // A sensor's list of quantities is made from what it measures when a case is opened, and a copy
            // brings the source's list along: a choice from a list that what the target measures does not
            // give opens again as not given, which the README says. The walk copies between sensors that
            // measure alike.
            if (target->contains_property("Quantity") && source->contains_property("Quantity") &&
                target->get_property("Quantity").get_list() != source->get_property("Quantity").get_list())
                return;
            // done is written only once all checks have passed, so a skipped copy logs "nothing to
            // copy values".
            done = "copy the input of " + source->get_complete_name_spec() + " to " + target->get_complete_name_spec();
            target->copy_input(*source);
            return;
        }
        // Numbers and tables both qualify; choices do not.
        const auto [item, p] = pick_input([](flumo_property& q) { return is_number(q) || is_table(q); });
        if (item == nullptr)
            return;
        done = "template " + item->get_complete_name_spec() + " " + text(p->get_description());
        flumo_prop_template entry;
        if (p->has_table()) {
            const flumo_table& table = p->get_table();
            const std::vector<std::string> columns = table.get_descriptions();
            // The first row of the entry holds the column names, and the rows after it hold values
            // in that column order.
            entry.rows.push_back(columns);
            // One to four rows; each cell is a word for a text column or a number written as text.
            const int n = random.number(1, 4);
            for (int r = 0; r < n; ++r) {
                std::vector<std::string> row;
                for (const std::string& column : columns)
                    row.push_back(table.is_string_column(column) ? random.any(words) : number_text(quarter(0, 400)));
                entry.rows.push_back(std::move(row));
            }
            done += ", " + std::to_string(n) + " rows";
        } else {
            // A single value from 0 to 1000, written as text the way a template file holds it.
            entry.value = number_text(quarter(0, 4000));
            done += " " + entry.value;
        }
        // The entry is keyed by the property's description.
        item->add_data_from_template({{p->get_description(), entry}});
    }

    // A table changed whole: every column to one length, copied from another item's table of that name, or
    // set as a block.
    void reshape_table(std::string& done)
    {
        const auto [item, p] = pick_input(is_table);
        if (item == nullptr)
            return;
        flumo_table& table = p->get_table();
        const std::string& description = p->get_description();
        done = "reshape " + item->get_complete_name_spec() + " " + text(description);
        const std::vector<std::string> columns = table.get_descriptions();
        // Three ways of equal chance: resizing every column, copying another item's table, or
        // setting the whole table as a block.
        const int how = random.number(0, 2);
        if (how == 0) {
            const std::size_t n = rows();
            done += ": every column " + std::to_string(n) + " rows";
            table.resize_columns(n);
            return;
        }
        if (how == 1) {
            // Any other item whose property of that description is a table, kept in the order
            // items() gives.
            std::vector<flumo_item*> holders;
            for (flumo_item* other : items())
                if (other != item && other->contains_property(description) &&
                    other->get_property(description).has_table())
                    holders.push_back(other);
            flumo_item* source = pick(holders);
            if (source == nullptr)
                return;
            done += ": copied from " + source->get_complete_name_spec();
            table.copy_table(source->get_property(description).get_table());
            return;
        }
        // Drawn for all tables, so the number of draws does not depend on the columns.
        const std::size_t n = rows();
        const auto strings = std::count_if(columns.begin(), columns.end(),
                                           [&](const std::string& c) { return table.is_string_column(c); });
        // A table of numbers only gets a block of numbers and one of text only a block of texts; a
        // table mixing both is left unchanged.
        if (strings == 0) {
            std::vector<std::vector<float>> data;
            for (std::size_t c = 0; c < columns.size(); ++c)
                data.push_back(numbers(n));
            done += ": " + std::to_string(n) + " rows of numbers";
            table.set_float_data(std::move(data));
        } else if (strings == static_cast<long>(columns.size())) {
            std::vector<std::vector<std::string>> data;
            for (std::size_t c = 0; c < columns.size(); ++c)
                data.push_back(texts(n));
            done += ": " + std::to_string(n) + " rows of texts";
            table.set_string_data(std::move(data));
        }
    }

    // A global value, or the fluid's name, from a template file, as a script fills them.
    void fill_from_file(std::string& done)
    {
        std::string line;
        if (random.one_in(4)) {
            const std::string word = random.any(names);
            // The empty name and the 40-character one are passed over, so only names of 1 to 16
            // characters are used.
            if (word.empty() || word.size() > 16)
                return;
            line = "Fluid name\t" + word;
        } else {
            std::vector<std::string> numbers_of_case;
            // Draws from sorted global names only those of type glov whose input field is 'R'.
            for (const std::string& name : sorted(model->get_all_properties_string())) {
                flumo_property& p = model->get_property(name);
                if (p.get_property_type() == flumo_property_types::glov && p.get_property_spec_inp_fld() == 'R')
                    numbers_of_case.push_back(name);
            }
            if (numbers_of_case.empty())
                return;
            line = random.any(numbers_of_case) + "\t" + number_text(quarter(0, 400));
        }
        done = "fill from a file: " + text(line);
        // The file sits beside the case with ".ptf" added and is overwritten on each such step
        // with one tab-separated line.
        const std::string file = case_path + ".ptf";
        // The temporary stream is closed at the end of this statement, so the file is complete
        // before the model reads it.
        std::ofstream(file) << line << "\n";
        model->add_data_from_template_file(file);
    }

    // The case file the walk edits and saves.
    std::string case_path;
    std::string program_dir;
    // Empty means no other case, and copy_other_case then does nothing.
    std::string other_case;
    // Draws for every choice the walk makes, in a fixed order.
    walk_random random;
    bool every_path; // see the constructor
    // Null before open, between the reset and the open in reopen, and after run.
    std::unique_ptr<flumo_model> model;
    int steps = 0; // steps taken so far
    // The one property reference a step keeps for set_held, with the key and description that find
    // it again.
    struct held_property {
        std::string key;                   // the item's key
        // The description the property is looked up by in its owner.
        std::string description;
        flumo_property* property = nullptr; // the reference an earlier step took; null: none held
    } held;
};

} // namespace flumo_test
