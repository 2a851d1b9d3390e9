"""What the real service refuses about the form of a request, before any handler looks at it.

The desktop client builds every request the same way: `Origin` set to its base address, the
session cookie, a JSON body with exactly the members the endpoint takes and its content type,
or no body and no content type at all; uploads are raw bytes with a `Content-Length`. A service
that accepted anything else would let a client fault pass unseen, so in strict mode each of
these is refused with the service's error form.
"""

from __future__ import annotations

import json
import re
from dataclasses import dataclass
from typing import Optional
from urllib.parse import urlsplit

from aiohttp import web

from .store import ApiError

RAW = "raw"  # the body is the uploaded file itself
UNKNOWN = "unknown"  # not an endpoint: the router answers it

SIGN_UP = frozenset({"email", "keep_guest", "lang", "name", "password", "username"})
# The account dialog signs in or up without a name and a language.
ACCOUNT_DIALOG = frozenset({"email", "keep_guest", "password", "username"})


@dataclass(frozen=True)
class Shape:
    """A body form: the members it must have and those it may have besides."""

    required: frozenset
    optional: frozenset = frozenset()


def keys(*names: str, optional: tuple = ()) -> Shape:
    return Shape(frozenset(names), frozenset(optional))


# (method, path below the base) -> None (no body), RAW, or the body forms the client sends.
ENDPOINTS: list[tuple[str, re.Pattern, object]] = [
    (method, re.compile(f"^{path}$"), body)
    for method, path, body in [
        ("POST", r"/api/guest", [keys("color", "name")]),
        ("POST", r"/api/signup", [Shape(SIGN_UP), Shape(ACCOUNT_DIALOG)]),
        ("POST", r"/api/login", [Shape(SIGN_UP), Shape(ACCOUNT_DIALOG)]),
        ("POST", r"/api/logout", None),
        ("GET", r"/api/me", None),
        ("PATCH", r"/api/me", [keys("color", "name", optional=("avatar", "handle"))]),
        ("GET", r"/api/geo", None),
        ("POST", r"/api/verify", [keys("code")]),
        ("POST", r"/api/verify/send", [keys("lang")]),
        ("POST", r"/api/handoff", None),
        ("POST", r"/api/upload", RAW),
        ("GET", r"/api/channels/[^/]+/messages", None),
        # An invitation to a group, and the self-test's message, go out as their text alone.
        ("POST", r"/api/channels/[^/]+/messages", [keys("attachments", "content", "reply_to"), keys("content")]),
        ("POST", r"/api/channels/[^/]+/read", [keys("last_id")]),
        ("PATCH", r"/api/channels/[^/]+", [keys("name"), keys("topic")]),
        ("DELETE", r"/api/channels/[^/]+", None),
        ("POST", r"/api/dms", [keys("user")]),
        ("GET", r"/api/users/search", None),
        # The self-test makes its group from a name alone.
        ("POST", r"/api/servers", [keys("kind", "name"), keys("name")]),
        ("PATCH", r"/api/servers/[^/]+", [keys("color", "name", optional=("icon",))]),
        ("DELETE", r"/api/servers/[^/]+", None),
        ("POST", r"/api/servers/[^/]+/leave", None),
        ("POST", r"/api/servers/[^/]+/invite", None),
        ("POST", r"/api/servers/[^/]+/channels", [keys("kind", "name")]),
        ("DELETE", r"/api/servers/[^/]+/members/[^/]+", None),
        ("POST", r"/api/servers/[^/]+/admins/[^/]+", [keys("admin")]),
        ("POST", r"/api/invite/[^/]+", None),
        ("GET", r"/api/invite/[^/]+", None),
        ("PATCH", r"/api/messages/[^/]+", [keys("content")]),
        ("DELETE", r"/api/messages/[^/]+", None),
        ("PUT", r"/api/messages/[^/]+/reactions/[^/]+", None),
        ("DELETE", r"/api/messages/[^/]+/reactions/[^/]+", None),
    ]
]

SIGN_IN_PATHS = ("/api/guest", "/api/signup", "/api/login")
SOCKETS = ("/ws", "/ws/call")
# The call window's browser follows the hand-off like a link: no Origin, nothing of the client's.
NAVIGATION = re.compile(r"^/api/handoff/[^/]+$")


def origin_of(url: str) -> str:
    """The scheme, host and port of an address: what a browser sends as its Origin."""
    parts = urlsplit(url)
    return f"{parts.scheme}://{parts.netloc}"


def endpoint(method: str, path: str):
    for wanted_method, pattern, body in ENDPOINTS:
        if wanted_method == method and pattern.match(path):
            return body
    return UNKNOWN


def has_body(request: web.Request) -> bool:
    return bool(request.content_length) or "chunked" in request.headers.get("Transfer-Encoding", "").lower()


def check_origin(request: web.Request, path: str, base_url: str) -> None:
    if NAVIGATION.match(path) and request.method == "GET":
        return
    # The client names its whole base address; the call page is a browser and names its origin.
    wanted = origin_of(base_url) if path == "/ws/call" else base_url
    origin = request.headers.get("Origin")
    if origin != wanted:
        raise ApiError(403, f"requests must come from {wanted}")


def check_keys(value: dict, shapes: list[Shape]) -> None:
    present = set(value)
    for shape in shapes:
        if shape.required <= present <= shape.required | shape.optional:
            return
    # Name the difference from the closest form, so the refusal says what to fix.
    best = min(shapes, key=lambda s: len(s.required - present) + len(present - s.required - s.optional))
    missing = sorted(best.required - present)
    extra = sorted(present - best.required - best.optional)
    parts = []
    if missing:
        parts.append("missing " + ", ".join(missing))
    if extra:
        parts.append("unexpected " + ", ".join(extra))
    raise ApiError(400, "the request body has the wrong fields: " + "; ".join(parts))


async def check_form(request: web.Request, path: str) -> None:
    if path in SIGN_IN_PATHS and "Cookie" in request.headers:
        raise ApiError(400, "sign-in requests carry no session cookie")
    body_rule = endpoint(request.method, path)
    if body_rule == UNKNOWN:
        return
    content_type = request.headers.get("Content-Type")
    if body_rule == RAW:
        if "chunked" in request.headers.get("Transfer-Encoding", "").lower() or request.content_length is None:
            raise ApiError(411, "an upload needs a Content-Length")
        if content_type is not None:
            raise ApiError(415, "an upload is the file's raw bytes, without a Content-Type")
        return
    if body_rule is None:
        if has_body(request):
            raise ApiError(400, "this request takes no body")
        if content_type is not None:
            raise ApiError(400, "a request without a body carries no Content-Type")
        return
    if not has_body(request):
        raise ApiError(400, "this request needs a JSON body")
    if request.content_type != "application/json":
        raise ApiError(415, "send the body as application/json")
    try:
        value = json.loads((await request.read()).decode("utf-8"))
    except (UnicodeDecodeError, json.JSONDecodeError):
        raise ApiError(400, "the request body is not JSON")
    if not isinstance(value, dict):
        raise ApiError(400, "the request body must be a JSON object")
    check_keys(value, body_rule)


async def check(request: web.Request, path: str, base_url: Optional[str]) -> None:
    """Raises the refusal for a request the service would not take; `path` is below the base."""
    if not (path.startswith("/api/") or path in SOCKETS):
        return
    if base_url:
        check_origin(request, path, base_url)
    if path.startswith("/api/") and not (NAVIGATION.match(path) and request.method == "GET"):
        await check_form(request, path)
