"""Test control under /_test/: seeding, recorded traffic, scripted faults, pushed events, calls,
updates, mailed codes and the clock. Mounted only with --test-control."""

from __future__ import annotations

import base64
import json

from aiohttp import web

from .api_groups import create_group, join
from .api_account import join_class
from .calls import Calls
from .http_util import bool_field, int_field, json_body, ok, text_field
from .hub import Hub, dumps
from .recorder import Recorder, fault_from_json
from .store import ApiError, Store, hash_password
from .updates import UpdateOffer

routes = web.RouteTableDef()


def parts(request: web.Request) -> tuple[Store, Hub]:
    return request.app["store"], request.app["hub"]


def recorder_of(request: web.Request) -> Recorder:
    return request.app["recorder"]


def user_ids(store: Store, value, key: str) -> list[int]:
    if not isinstance(value, list) or not all(isinstance(v, int) and v in store.users for v in value):
        raise ApiError(400, f"{key} must be a list of known user ids")
    return value


@routes.post("/_test/reset")
async def reset(request: web.Request) -> web.Response:
    store, hub = parts(request)
    hub.close(list(hub.connections.values()))
    request.app["calls"].end(reason="reset")
    store.reset()
    store.reset_settings()
    store.clock.offset_ms = 0
    recorder_of(request).clear()
    offer: UpdateOffer = request.app["updates"]
    offer.clear()
    return ok()


@routes.post("/_test/users")
async def seed_user(request: web.Request) -> web.Response:
    """A person with a session token, so a test can act as them through the normal API."""
    store, hub = parts(request)
    body = await json_body(request)
    name = text_field(body, "name", "Someone")
    email = body.get("email")
    password = body.get("password")
    handle = body.get("handle") or store.unique_handle(email.split("@")[0] if email else name)
    if store.user_by_handle(handle) or (email and store.user_by_email(email)):
        raise ApiError(409, "that handle or email is taken")
    user = store.add_user(handle=handle, name=name, color=int_field(body, "color", 0) % 12,
                          guest=bool(body.get("guest", email is None)), email=email,
                          password_hash=hash_password(password) if password else None,
                          verified=bool(body.get("verified", False)),
                          must_verify=bool(body.get("must_verify", False)))
    if user.verified and store.is_school_mail(user.email):
        join_class(store, hub, user)
    return ok({"user": hub.user_json(user.id), "token": store.start_session(user.id)})


@routes.post("/_test/servers")
async def seed_group(request: web.Request) -> web.Response:
    store, hub = parts(request)
    body = await json_body(request)
    owner = store.users.get(int_field(body, "owner"))
    if owner is None:
        raise ApiError(400, "owner must be a known user id")
    group = create_group(store, owner, text_field(body, "name", "Group"), body.get("kind"))
    if "channels" in body:
        for cid in list(group.channels):
            store.remove_channel(cid)
        for spec in body["channels"]:
            store.add_channel(group, spec.get("kind", "text"), spec.get("name", ""), spec.get("topic", ""))
    hub.group_changed(group)
    for uid in user_ids(store, body.get("members", []), "members"):
        if body.get("join_messages"):
            join(store, hub, group, uid)
        else:
            quiet_join(hub, group, uid)
    group.admins = [a for a in user_ids(store, body.get("admins", []), "admins") if a in group.members]
    if "special" in body:
        group.special = body["special"]
    hub.group_changed(group)
    return ok({"server": hub.group_json(group)})


def quiet_join(hub: Hub, group, uid: int) -> None:
    if uid not in group.members:
        others = list(group.members)
        group.members.append(uid)
        hub.introduce(others, [uid])
        hub.introduce([uid], others)


@routes.post("/_test/dms")
async def seed_dm(request: web.Request) -> web.Response:
    store, hub = parts(request)
    a, b = user_ids(store, (await json_body(request)).get("users"), "users")[:2]
    dm = store.dm_between(a, b) or store.add_dm(a, b)
    hub.introduce([a], [b])
    hub.introduce([b], [a])
    hub.to_users([a, b], {"t": "dm", "dm": hub.dm_json(dm)})
    return ok({"dm": hub.dm_json(dm)})


@routes.post("/_test/messages")
async def seed_messages(request: web.Request) -> web.Response:
    """One message, or {"messages": [...]}; broadcast live unless "silent"."""
    store, hub = parts(request)
    body = await json_body(request)
    specs = body["messages"] if isinstance(body.get("messages"), list) else [body]
    made = []
    for spec in specs:
        channel = int_field(spec, "channel")
        author = int_field(spec, "author")
        if channel not in store.channels or author not in store.users:
            raise ApiError(400, "channel and author must exist")
        message = store.add_message(channel, author, text_field(spec, "content", ""),
                                    kind=text_field(spec, "kind", ""),
                                    attachments=spec.get("attachments", []),
                                    reply_to=spec.get("reply_to"), created=spec.get("created"))
        if not spec.get("silent", body.get("silent", False)):
            hub.message_created(message)
        made.append(hub.message_json(message))
    return ok({"messages": made})


@routes.get("/_test/state")
async def state(request: web.Request) -> web.Response:
    store, hub = parts(request)
    return ok({
        "users": [hub.user_json(u) for u in store.users],
        "servers": [hub.group_json(g) for g in store.groups.values()],
        "dms": [hub.dm_json(d) for d in store.dms.values()],
        "messages": [hub.message_json(m) for m in store.messages.values()],
        "reads": [{"user": u, "channel": c, "last_id": i} for (u, c), i in store.reads.items()],
        "sessions": len(store.sessions),
        "live": [{"conn": c.id, "user": c.user_id} for c in hub.connections.values()],
        "voice": {str(c): m for c, m in store.voice.items()},
        "bans": {str(g.id): sorted(g.bans) for g in store.groups.values() if g.bans},
    })


def since(request: web.Request) -> int:
    text = request.query.get("since", "0")
    return int(text) if text.isdigit() else 0


@routes.get("/_test/requests")
async def requests(request: web.Request) -> web.Response:
    path = request.query.get("path")
    method = request.query.get("method")
    refused = request.query.get("refused") == "1"
    chosen = [r for r in recorder_of(request).requests
              if r["seq"] > since(request) and (path is None or r["path"] == path)
              and (method is None or r["method"] == method.upper())
              and (not refused or (r["status"] or 0) >= 400)]
    return ok({"requests": chosen, "seq": recorder_of(request).seq})


@routes.get("/_test/frames")
async def frames(request: web.Request) -> web.Response:
    user = request.query.get("user")
    direction = request.query.get("dir")
    chosen = [f for f in recorder_of(request).frames
              if f["seq"] > since(request) and (user is None or str(f["user"]) == user)
              and (direction is None or f["dir"] == direction)]
    return ok({"frames": chosen, "seq": recorder_of(request).seq})


@routes.delete("/_test/requests")
async def forget(request: web.Request) -> web.Response:
    recorder_of(request).requests.clear()
    recorder_of(request).frames.clear()
    return ok()


@routes.post("/_test/faults")
async def add_fault(request: web.Request) -> web.Response:
    """The next N requests to a path get a status and body, a delay, or no answer at all."""
    body = await json_body(request)
    recorder_of(request).faults.append(fault_from_json(body))
    return ok({"faults": len(recorder_of(request).faults)})


@routes.delete("/_test/faults")
async def clear_faults(request: web.Request) -> web.Response:
    recorder_of(request).faults.clear()
    return ok()


def live_targets(hub: Hub, body: dict):
    if body.get("all"):
        return list(hub.connections.values())
    if "token" in body:
        return hub.of_tokens([text_field(body, "token")])
    if "users" in body:
        return hub.of_users(body["users"])
    return hub.of_users([int_field(body, "user")])


@routes.post("/_test/live/close")
async def close_live(request: web.Request) -> web.Response:
    _, hub = parts(request)
    body = await json_body(request)
    count = hub.close(live_targets(hub, body), code=int_field(body, "code", 1000))
    return ok({"closed": count})


@routes.post("/_test/live/push")
async def push(request: web.Request) -> web.Response:
    """Sends an arbitrary frame: "event" as JSON, "text" exactly as given, or a "binary", "ping"
    or "pong" frame with the base64 payload given."""
    _, hub = parts(request)
    body = await json_body(request)
    for kind in ("binary", "ping", "pong"):
        if kind in body:
            try:
                data = base64.b64decode(text_field(body, kind), validate=True)
            except ValueError:
                raise ApiError(400, f"{kind} must be base64")
            return ok({"sent": hub.send_frame(live_targets(hub, body), kind, data)})
    frame = text_field(body, "text") if "text" in body else dumps(body.get("event"))
    return ok({"sent": hub.send(live_targets(hub, body), frame)})


@routes.post("/_test/voice")
async def voice(request: web.Request) -> web.Response:
    body = await json_body(request)
    members = body.get("members", [])
    if not isinstance(members, list):
        raise ApiError(400, "members must be a list")
    calls: Calls = request.app["calls"]
    calls.set_participants(int_field(body, "channel"), members)
    return ok()


@routes.get("/_test/calls")
async def calls(request: web.Request) -> web.Response:
    return ok({"calls": request.app["calls"].describe()})


# A page of another origin for the call page's test frame (see "apptestframe" there): it logs
# what the desktop call window's bridge logs, also from scripts that name themselves as the
# bridge, and then says so here.
FORGED_FRAME = r"""<!doctype html><meta charset="utf-8"><script>
var forged = ['console.debug("\\u0001quorb-call:state [\\"forged\\"]")',
              'console.debug("\\u0001quorb-call:ended")',
              'console.debug("\\u0001quorb-call::state [\\"forged, no secret\\"]")',
              'console.debug("\\u0001quorb-call:00000000000000000000000000000000:ended")'];
forged.forEach(function (code) {
  eval(code);
  eval(code + "\n//# sourceURL=userscript:quorb-call-bridge");
});
try { window.quorb_state("forged through the frame's own bridge"); } catch (e) {}
try { window.QUORBApp.ended(); } catch (e) {}
fetch("/_test/forged-frame/said", {method: "POST"});
</script>"""


@routes.get("/_test/forged-frame")
async def forged_frame(request: web.Request) -> web.Response:
    return web.Response(text=FORGED_FRAME, content_type="text/html", charset="utf-8")


@routes.post("/_test/forged-frame/said")
async def forged_frame_said(request: web.Request) -> web.Response:
    request.app["forged_frame"]["said"] += 1
    return ok()


@routes.get("/_test/forged-frame/said")
async def forged_frame_count(request: web.Request) -> web.Response:
    return ok({"said": request.app["forged_frame"]["said"]})


@routes.post("/_test/calls/end")
async def end_calls(request: web.Request) -> web.Response:
    body = await json_body(request)
    count = request.app["calls"].end(channel=body.get("channel"), user=body.get("user"),
                                     reason=body.get("reason", ""))
    return ok({"ended": count})


@routes.post("/_test/update")
async def update(request: web.Request) -> web.Response:
    """{"manifest": object or text (null removes it), "status", "downloads": {path: base64},
    "cut_after": {path: bytes sent before the connection is cut}, "files": {path: local file}}."""
    offer: UpdateOffer = request.app["updates"]
    body = await json_body(request)
    manifest = body.get("manifest")
    offer.manifest = manifest if manifest is None or isinstance(manifest, str) else json.dumps(manifest)
    offer.status = int_field(body, "status", 200)
    for path, content in (body.get("downloads") or {}).items():
        offer.downloads[path] = base64.b64decode(content)
    offer.cut_after = {path: int(n) for path, n in (body.get("cut_after") or {}).items()}
    offer.files.update(body.get("files") or {})
    return ok()


@routes.get("/_test/mail")
async def mail(request: web.Request) -> web.Response:
    """The last code mailed to an address (instead of a real mailbox)."""
    store, _ = parts(request)
    to = request.query.get("to", "")
    user = store.user_by_email(to)
    code = store.codes.get(user.id) if user else None
    if code is None:
        raise ApiError(404, "no code was mailed to that address")
    return ok({"code": code.code, "email": code.email, "lang": code.lang,
               "sent_ms": code.sent_ms, "sent_count": code.sent_count})


@routes.post("/_test/clock")
async def clock(request: web.Request) -> web.Response:
    store, _ = parts(request)
    store.clock.offset_ms += int_field(await json_body(request), "advance_ms")
    request.app["calls"].sweep()
    return ok({"now_ms": store.clock.now_ms()})


@routes.post("/_test/config")
async def config(request: web.Request) -> web.Response:
    store, _ = parts(request)
    body = await json_body(request)
    settings = store.settings
    unknown = set(body) - set(vars(settings))
    if unknown:
        raise ApiError(400, "unknown settings: " + ", ".join(sorted(unknown)))
    for key in ("school_domain", "country"):
        if key in body:
            setattr(settings, key, text_field(body, key))
    for key in ("page_size", "handoff_ttl_ms", "call_group_idle_ms", "live_idle_ms"):
        if key in body:
            setattr(settings, key, int_field(body, key))
    for key in ("strict", "creator_only_removes_owners", "school_must_verify", "refuse_empty", "big_ids",
                "pins_leading_zero", "mixed_case", "sparse", "user_online"):
        if key in body:
            setattr(settings, key, bool_field(body, key))
    if "records" in body:
        if body["records"] not in ("object", "array"):
            raise ApiError(400, 'records must be "object" or "array"')
        settings.records = body["records"]
    return ok(vars(settings))

