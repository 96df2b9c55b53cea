"""The error type of velmora-plot, apart so that the command line loads without NumPy."""


class PlotError(Exception):
    """A missing or malformed input file, or an option that does not fit the data."""
