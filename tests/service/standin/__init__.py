"""A stateful stand-in of the chat service, for end-to-end tests and local runs."""
