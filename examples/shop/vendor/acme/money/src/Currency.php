<?php

namespace Acme\Money;

final class Currency
{
    public function __construct(public readonly string $code)
    {
    }
}
