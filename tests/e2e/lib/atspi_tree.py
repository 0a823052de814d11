#!/usr/bin/python3
"""Prints the accessible tree of the application with process id PID as JSON:
one object per node, {"role", "name", "states", "attributes", "children"}.

  atspi_tree.py PID [MAX_NODES]
  atspi_tree.py PID --press NAME     does the first action of the push button NAME

Run on the session bus of the application (the accessibility bus is found
through it). Prints null when no application of that process is registered.
"""
import json
import sys

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi  # noqa: E402


def node(accessible, budget):
    if budget[0] <= 0:
        return None
    budget[0] -= 1
    try:
        states = accessible.get_state_set().get_states()
        result = {
            "role": accessible.get_role_name(),
            "name": accessible.get_name() or "",
            "states": sorted(Atspi.StateType(s).value_nick for s in states),
            "attributes": dict(accessible.get_attributes() or {}),
            "children": [],
        }
        for index in range(accessible.get_child_count()):
            child = accessible.get_child_at_index(index)
            if child is not None:
                converted = node(child, budget)
                if converted is not None:
                    result["children"].append(converted)
        return result
    except gi.repository.GLib.Error:
        return None


def press(accessible, name):
    if accessible.get_role_name() == "push button" and accessible.get_name() == name:
        accessible.get_action_iface().do_action(0)
        return True
    return any(
        child is not None and press(child, name)
        for child in (accessible.get_child_at_index(i) for i in range(accessible.get_child_count()))
    )


def main():
    pid = int(sys.argv[1])
    desktop = Atspi.get_desktop(0)
    for index in range(desktop.get_child_count()):
        application = desktop.get_child_at_index(index)
        if application is None or application.get_process_id() != pid:
            continue
        if len(sys.argv) > 3 and sys.argv[2] == "--press":
            print(json.dumps(press(application, sys.argv[3])))
        else:
            budget = [int(sys.argv[2]) if len(sys.argv) > 2 else 20000]
            print(json.dumps(node(application, budget)))
        return
    print("null")


main()
