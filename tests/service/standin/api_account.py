"""Guests, accounts, sessions, the profile, e-mail confirmation, the country and the call hand-off."""

from __future__ import annotations

import re

from aiohttp import web

from .hub import Hub
from .http_util import (clear_session_cookie, current_user, int_field, json_body, length_ok, ok,
                        require_user, session_token, set_session_cookie, text_field)
from .model import User
from .store import CODE_LIFETIME_MS, MAX_CODE_TRIES, ApiError, Store, hash_password, password_matches
from .uploads import picture_upload

EMAIL = re.compile(r"^[^@\s]+@[^@\s]+\.[^@\s]+$")
HANDLE = re.compile(r"^[A-Za-z0-9_]{3,20}$")

routes = web.RouteTableDef()


def parts(request: web.Request) -> tuple[Store, Hub]:
    return request.app["store"], request.app["hub"]


def signed_in(request: web.Request, user: User, status: int = 200) -> web.Response:
    store, hub = parts(request)
    response = ok({"me": hub.user_json(user.id)}, status)
    set_session_cookie(response, store.start_session(user.id))
    return response


def join_class(store: Store, hub: Hub, user: User) -> None:
    group = store.class_group()
    if user.id in group.members:
        return
    others = list(group.members)
    group.members.append(user.id)
    hub.introduce(others, [user.id])
    hub.introduce([user.id], others)
    hub.group_changed(group)


@routes.post("/api/guest")
async def guest(request: web.Request) -> web.Response:
    store, _ = parts(request)
    body = await json_body(request)
    name = text_field(body, "name", "").strip()
    if not length_ok(name, 1 if store.settings.refuse_empty else 0, 32):
        raise ApiError(400, "name: 1–32 characters")
    color = body.get("color", 0)
    color = color % 12 if isinstance(color, int) and not isinstance(color, bool) else 0
    user = store.add_user(handle=store.unique_handle(name or "guest"), name=name, color=color, guest=True)
    return signed_in(request, user)


def account_fields(body: dict) -> tuple[str, str]:
    email = body.get("email", body.get("username"))
    if not isinstance(email, str) or not EMAIL.match(email.strip()):
        raise ApiError(400, "enter a valid email address")
    password = body.get("password")
    if not isinstance(password, str):
        raise ApiError(400, "password must be at least 8 characters")
    return email.strip(), password


@routes.post("/api/signup")
async def signup(request: web.Request) -> web.Response:
    store, _ = parts(request)
    body = await json_body(request)
    email, password = account_fields(body)
    if len(password) < 8:
        raise ApiError(400, "password must be at least 8 characters")
    name = body.get("name")
    name = name.strip() if isinstance(name, str) else email.split("@")[0]
    if not length_ok(name, 1, 32):
        raise ApiError(400, "name: 1–32 characters")
    if store.user_by_email(email):
        raise ApiError(409, "there's already an account with that email — sign in instead")
    school = store.is_school_mail(email)
    user = store.add_user(handle=store.unique_handle(email.split("@")[0]), name=name,
                          color=len(store.users) % 12, email=email,
                          password_hash=hash_password(password),
                          must_verify=school and store.settings.school_must_verify)
    if school:
        lang = body.get("lang") if body.get("lang") in ("he", "en") else "en"
        store.mail_code(user, lang)
    return signed_in(request, user)


@routes.post("/api/login")
async def login(request: web.Request) -> web.Response:
    store, _ = parts(request)
    body = await json_body(request)
    email, password = account_fields(body)
    user = store.user_by_email(email)
    if user is None or not password_matches(user.password_hash, password):
        raise ApiError(401, "wrong email or password")
    if user.must_verify:
        code = store.codes.get(user.id)
        if code is None or store.clock.now_ms() - code.sent_ms > CODE_LIFETIME_MS:
            lang = body.get("lang") if body.get("lang") in ("he", "en") else "en"
            store.mail_code(user, lang)
    return signed_in(request, user)


@routes.post("/api/logout")
async def logout(request: web.Request) -> web.Response:
    store, hub = parts(request)
    token = session_token(request)
    if token in store.sessions:
        del store.sessions[token]
        hub.close(hub.of_tokens([token]))
    response = ok()
    clear_session_cookie(response)
    return response


@routes.get("/api/me")
async def me(request: web.Request) -> web.Response:
    store, hub = parts(request)
    user = current_user(request, store)
    return ok({"me": hub.user_json(user.id) if user else None})


@routes.patch("/api/me")
async def save_profile(request: web.Request) -> web.Response:
    store, hub = parts(request)
    user = require_user(request, store)
    body = await json_body(request)
    name = text_field(body, "name", user.name).strip()
    if not length_ok(name, 1, 32):
        raise ApiError(400, "name: 1–32 characters")
    color = int_field(body, "color", user.color)
    handle = user.handle
    if "handle" in body:
        handle = text_field(body, "handle").strip().lstrip("@")
        if not HANDLE.match(handle):
            raise ApiError(400, "username: 3–20 letters, numbers or _")
        other = store.user_by_handle(handle)
        if other and other.id != user.id:
            raise ApiError(409, "that username is taken")
    avatar = user.avatar
    if "avatar" in body:
        wanted = text_field(body, "avatar")
        avatar = picture_upload(store, wanted, user.id).id if wanted else None
    user.name, user.color, user.handle, user.avatar = name, color % 12, handle, avatar
    hub.user_changed(user.id)
    return ok({"me": hub.user_json(user.id)})


@routes.post("/api/verify")
async def verify(request: web.Request) -> web.Response:
    store, hub = parts(request)
    user = require_user(request, store, verified_ok=True)
    body = await json_body(request)
    typed = text_field(body, "code", "").strip()
    code = store.codes.get(user.id)
    if code is None or store.clock.now_ms() - code.sent_ms > CODE_LIFETIME_MS:
        raise ApiError(400, "that code has expired — send a new one")
    if code.tries >= MAX_CODE_TRIES:
        raise ApiError(400, "too many wrong codes — send a new one")
    if typed != code.code:
        code.tries += 1
        raise ApiError(400, "wrong code — check the email and try again")
    del store.codes[user.id]
    user.verified, user.must_verify = True, False
    hub.user_changed(user.id)
    if store.is_school_mail(user.email):
        join_class(store, hub, user)
    return ok({"me": hub.user_json(user.id)})


@routes.post("/api/verify/send")
async def send_code(request: web.Request) -> web.Response:
    store, _ = parts(request)
    user = require_user(request, store, verified_ok=True)
    body = await json_body(request)
    if not user.email:
        raise ApiError(400, "there's no email on this account")
    lang = body.get("lang") if body.get("lang") in ("he", "en") else "en"
    store.mail_code(user, lang)
    return ok()


@routes.get("/api/geo")
async def geo(request: web.Request) -> web.Response:
    store, _ = parts(request)
    return ok({"country": store.settings.country})


@routes.post("/api/handoff")
async def handoff(request: web.Request) -> web.Response:
    store, _ = parts(request)
    require_user(request, store)
    return ok({"token": store.new_handoff(session_token(request))})
