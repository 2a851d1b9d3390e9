"""How records go out on the wire: in object form with every key (the default), or as irregular
as the real service may send them — in array form, with optional and default values left out.

The handlers build every record as a full object; the answer and every live event pass through
`answer` / `event` once, just before they are written.
"""

from __future__ import annotations

from typing import Any

# Field order (the array form) and the value each field reads as when it is absent.
FIELDS: dict[str, list[tuple[str, Any]]] = {
    "user": [("id", None), ("handle", ""), ("name", ""), ("color", 0), ("guest", False), ("online", None),
             ("mail", None), ("avatar", None), ("verified", False), ("must_verify", False)],
    "server": [("id", None), ("name", ""), ("color", 0), ("invite", ""), ("pin", ""), ("channels", []),
               ("owner_id", 0), ("admins", []), ("members", []), ("icon", None), ("special", None)],
    "channel": [("id", None), ("kind", ""), ("name", ""), ("topic", ""), ("position", 0)],
    "dm": [("id", None), ("users", []), ("last_id", 0)],
    "message": [("id", None), ("channel_id", None), ("author_id", None), ("content", ""), ("kind", ""),
                ("created", 0), ("edited", None), ("attachments", []), ("reply", None), ("reactions", [])],
    "attachment": [("id", ""), ("mime", ""), ("name", ""), ("size", 0), ("url", "")],
    "reply": [("id", 0), ("author_id", 0), ("content", ""), ("files", False), ("deleted", False)],
    "reaction": [("emoji", None), ("users", [])],
}
# Leading fields a record cannot be read without.
REQUIRED = {"user": 1, "server": 1, "channel": 1, "dm": 1, "message": 3, "reaction": 1}
NESTED = {("server", "channels"): "channel", ("message", "attachments"): "attachment",
          ("message", "reply"): "reply", ("message", "reactions"): "reaction"}
# Members of answers and events that hold records or lists of records.
MEMBERS = {"me": "user", "user": "user", "author": "user", "users": "user", "server": "server",
           "servers": "server", "dm": "dm", "dms": "dm", "message": "message", "messages": "message"}


def is_default(value: Any, default: Any) -> bool:
    # Type-exact, so that false is not taken for 0 nor 0 for false.
    return value is None or (type(value) is type(default) and value == default)


def record(kind: str, value: Any, array: bool, sparse: bool) -> Any:
    """One record (or a list of them) of `kind`; anything that is no record passes unchanged."""
    if isinstance(value, list):
        return [record(kind, v, array, sparse) for v in value]
    if not isinstance(value, dict):
        return value
    fields = FIELDS[kind]
    values = {}
    for key, _ in fields:
        inner = NESTED.get((kind, key))
        values[key] = record(inner, value.get(key), array, sparse) if inner else value.get(key)
    required = REQUIRED.get(kind, 0)
    if array:
        row = [values[key] for key, _ in fields]
        if sparse:
            while len(row) > required and is_default(row[-1], fields[len(row) - 1][1]):
                row.pop()
        return row
    return {key: values[key] for index, (key, default) in enumerate(fields)
            if key in value and not (sparse and index >= required and is_default(values[key], default))}


def members(value: Any, array: bool, sparse: bool) -> Any:
    if not isinstance(value, dict) or not (array or sparse):
        return value
    return {k: record(MEMBERS[k], v, array, sparse) if k in MEMBERS else v for k, v in value.items()}


def answer(value: Any, settings) -> Any:
    return members(value, settings.records == "array", settings.sparse)


def attachment(value: Any, settings) -> Any:
    return record("attachment", value, settings.records == "array", settings.sparse)


def event(value: Any, settings) -> Any:
    if not isinstance(value, dict):
        return value
    if value.get("t") == "user" and not settings.user_online and isinstance(value.get("user"), dict):
        value = {**value, "user": {k: v for k, v in value["user"].items() if k != "online"}}
    return members(value, settings.records == "array", settings.sparse)
