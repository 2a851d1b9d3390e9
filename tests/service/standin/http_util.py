"""Small helpers every API handler uses: the session, the JSON body, the answers."""

from __future__ import annotations

import json
from typing import Any, Optional

from aiohttp import web

from .model import User
from .store import ApiError, Store

COOKIE = "chat_session"


def dumps(value: Any) -> str:
    return json.dumps(value, ensure_ascii=False, separators=(",", ":"))


class JsonAnswer(web.Response):
    """A JSON answer that keeps its value, so the records in it can be put in the configured
    wire form on the way out (`shape`: "members", "attachment", or None to leave it be)."""

    def __init__(self, value: Any, status: int, shape: Optional[str]) -> None:
        super().__init__(status=status, text=dumps(value), content_type="application/json")
        self.value = value
        self.shape = shape


def ok(value: Any = None, status: int = 200, shape: Optional[str] = "members") -> web.Response:
    return JsonAnswer({} if value is None else value, status, shape)


def session_token(request: web.Request) -> Optional[str]:
    return request.cookies.get(COOKIE) or None


def current_user(request: web.Request, store: Store) -> Optional[User]:
    return store.session_user(session_token(request))


def require_user(request: web.Request, store: Store, verified_ok: bool = False) -> User:
    """The signed-in user; a session still waiting for its e-mail code may only verify or leave."""
    user = current_user(request, store)
    if user is None:
        raise ApiError(401, "pick a name or sign in first")
    if user.must_verify and not verified_ok:
        raise ApiError(403, "verify your email first")
    return user


async def json_body(request: web.Request) -> dict:
    raw = await request.read()
    if not raw.strip():
        return {}
    try:
        value = json.loads(raw.decode("utf-8"))
    except (UnicodeDecodeError, json.JSONDecodeError):
        raise ApiError(400, "the request body is not JSON")
    if not isinstance(value, dict):
        raise ApiError(400, "the request body must be a JSON object")
    return value


def text_field(body: dict, key: str, default: Optional[str] = None) -> str:
    value = body.get(key, default)
    if not isinstance(value, str):
        raise ApiError(400, f"{key} must be text")
    return value


def int_field(body: dict, key: str, default: Optional[int] = None) -> int:
    value = body.get(key, default)
    if isinstance(value, bool) or not isinstance(value, int):
        raise ApiError(400, f"{key} must be a whole number")
    return value


def bool_field(body: dict, key: str) -> bool:
    value = body.get(key)
    if not isinstance(value, bool):
        raise ApiError(400, f"{key} must be true or false")
    return value


def path_id(request: web.Request, key: str) -> int:
    text = request.match_info[key]
    if not text.isdigit():
        raise ApiError(404, "not found")
    return int(text)


def set_session_cookie(response: web.StreamResponse, token: str) -> None:
    response.headers.add("Set-Cookie", f"{COOKIE}={token}; HttpOnly; Path=/; SameSite=Lax")


def clear_session_cookie(response: web.StreamResponse) -> None:
    response.headers.add("Set-Cookie", f"{COOKIE}=; Max-Age=0; HttpOnly; Path=/; SameSite=Lax")


def length_ok(text: str, low: int, high: int) -> bool:
    return low <= len(text) <= high
