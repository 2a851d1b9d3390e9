"""A little demo data for trying the program locally."""

from __future__ import annotations

from .api_groups import create_group
from .store import Store, hash_password

DEMO_PASSWORD = "demo-password"
MINUTE = 60_000


def seed_demo(store: Store) -> list[str]:
    """Fills the store; gives the lines that tell a person how to sign in."""
    people = [
        ("maya@example.com", "maya", "Maya Cohen", 3),
        ("noam@example.com", "noam", "Noam Levi", 7),
        ("dana@example.com", "dana", "Dana Katz", 10),
    ]
    users = [store.add_user(handle=h, name=n, color=c, email=e, password_hash=hash_password(DEMO_PASSWORD))
             for e, h, n, c in people]
    maya, noam, dana = users
    now = store.clock.now_ms()

    books = create_group(store, maya, "Book club", None)
    books.members += [noam.id, dana.id]
    books.admins.append(noam.id)
    general = store.channels[books.channels[0]]
    general.topic = "This month: short stories"
    store.add_channel(books, "text", "reviews")
    first = store.add_message(general.id, maya.id, "Welcome to the **book club**! 📚", created=now - 90 * MINUTE)
    store.add_message(general.id, noam.id, "Thanks! Which story do we start with?", created=now - 80 * MINUTE)
    store.add_message(general.id, dana.id, "The first one, I'd say.", reply_to=first.id, created=now - 70 * MINUTE)
    first.reactions["👍"] = [noam.id, dana.id]

    hikes = create_group(store, noam, "Weekend hikes", None)
    hikes.members.append(dana.id)
    trail = store.channels[hikes.channels[0]]
    store.add_message(trail.id, noam.id, "Saturday at 8, north trail. @dana are you in?", created=now - 30 * MINUTE)
    store.add_message(trail.id, dana.id, "In! I'll bring coffee ☕", created=now - 25 * MINUTE)

    dm = store.add_dm(maya.id, noam.id)
    store.add_message(dm.id, noam.id, "Hi Maya, got a minute later?", created=now - 10 * MINUTE)
    store.add_message(dm.id, maya.id, "Sure, call me after lunch.", created=now - 5 * MINUTE)

    return [f"demo account: {e} / {DEMO_PASSWORD}" for e, _, _, _ in people]
